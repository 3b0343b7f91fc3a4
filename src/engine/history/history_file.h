// A menu directory's import history: kHistoryName, framed records (history_record.h) appended one
// after another, oldest first; and kOlderHistoryName, the records that came before them.
//
// Bound: before an append that would take the current file past kHistoryFileLimit, the whole current
// file becomes the older file in one step (ReplaceFile, which drops the older file before it), and
// the append makes a new current file. A crash therefore leaves the old pair or the new pair, never a
// record in both files or in neither; the directory is flushed after that step, before the new file
// is made. The two files together hold at most twice the limit (a record is never larger than it).
//
// Writers hold the menu directory's lock (the import's DirLock) for the whole of an append, so that
// no two appends or an append and a rotation run at once. An append is one write of the whole frame
// at the file's end, flushed before it returns: one that a crash or a full disk cuts short leaves a
// cut frame, which every reader reports, and after which the next append is read as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/history/history_record.h"
#include "fileio/work_names.h"

namespace quarvel {

constexpr std::int64_t kHistoryFileLimit = 4 * 1024 * 1024;
// A history file larger than this is not read (the bound above keeps each far below it).
constexpr std::int64_t kMaxHistoryFileRead = 16 * kHistoryFileLimit;
// ReadHistory's code for a file past kMaxHistoryFileRead; none of the platform's codes.
constexpr int kHistoryTooLarge = -101;

enum class HistoryAppend {
  kAppended,      // the record is in the current file, flushed, and its name on the disk
  kAlreadyThere,  // AppendHistoryRecordOnce: a record with its id was there already; nothing written
  kNotARecord,    // the bytes are not one whole record as EncodeHistoryRecord makes it; nothing written
  kFailed,        // the file could not be opened, written or flushed; bytes that landed form a cut
                  // frame, which readers report and the next append leaves behind it
};

// Appends the framed record `framed` (EncodeHistoryRecord) to the history of `menuDir` (ending with a
// separator), moving the current file to the older one first when the record would take it past
// kHistoryFileLimit. That move failing leaves both files as they were and does not stop the append
// (the record matters more than the bound; the next append moves it). The current file is made when
// missing, and the directory then flushed. A link or a directory under the name fails it.
// The caller holds the directory's lock.
HistoryAppend AppendHistoryRecord(const std::string& menuDir, const std::string& framed);

// As AppendHistoryRecord, unless a record with the id of `framed` is in either file already: for a
// commit or a recovery that may have appended it before it was interrupted. kFailed, with nothing
// written, when the history cannot be read. The caller holds the directory's lock.
HistoryAppend AppendHistoryRecordOnce(const std::string& menuDir, const std::string& framed);

struct HistoryEntry {
  HistoryRecord record;
  const char* file = kHistoryName;  // kHistoryName or kOlderHistoryName
  std::int64_t offset = 0;          // where its frame starts in that file
};

struct HistoryDamage {
  const char* file = kHistoryName;
  HistorySpan span;
};

struct HistoryLog {
  std::vector<HistoryEntry> records;  // oldest first: the older file's, then the current file's
  std::vector<HistoryDamage> damaged;  // in the same order
};

// Reads both files of the history of `menuDir`; a missing file holds nothing. Needs no lock: the
// older file is looked at before and after, and read again when a rotation replaced it meanwhile.
// 0 with `log` filled (empty when there is no history); else the code of the file that could not be
// read (a platform code, or kHistoryTooLarge), named in `*failedFile`, with `log` empty.
int ReadHistory(const std::string& menuDir, HistoryLog* log, std::string* failedFile = nullptr);

// Whether a record with `id` is in the history of `menuDir`: 0 with `*found` set, or ReadHistory's code.
int HasHistoryRecord(const std::string& menuDir, const HistoryId& id, bool* found);

}  // namespace quarvel
