/*
 * Writes a diff file from a change list. It first refuses lists that the format cannot carry or
 * that an import would refuse. For a sealed diff, it then reads each entry's base from the old
 * side. Next it streams each entry through one DiffBuilder as a block. Finally it finishes and
 * places the file. Every failure leaves through the fail lambda as a WriteFault and an entry
 * index.
 */
#include "engine/diff/diff_writer.h"

#include <utility>

#include "engine/diff/diff_builder.h"
#include "engine/diff/diff_check.h"
#include "engine/diff/diff_format.h"
#include "engine/diff/entry_base.h"
#include "fileio/copy_progress.h"
#include "fileio/fileio.h"
#include "menufiles/library_lookup.h"

namespace quarvel {

namespace {

// True only when there are at most kMaxDiffEntries entries and none of name, title or member is
// longer than kMaxDiffString; the first string that is too long ends the scan.
bool Representable(const SBNdtAry& changes) {
  if (changes.size() > static_cast<std::size_t>(kMaxDiffEntries)) return false;
  for (const SBNdt& e : changes) {
    for (const std::string* s : {&e.name, &e.title, &e.member}) {
      if (s->size() > kMaxDiffString) return false;
    }
  }
  return true;
}

// Maps a builder's block fault to the caller's fault; a read failure is reported as a missing
// source, and any value the switch does not cover falls back to kWriteFailed.
WriteFault Fault(BlockFault f) {
  switch (f) {
    case BlockFault::kNone: return WriteFault::kNone;
    case BlockFault::kSourceMissing:
    case BlockFault::kReadFailed: return WriteFault::kSourceMissing;
    case BlockFault::kTooLarge: return WriteFault::kTooLarge;
    case BlockFault::kWriteFailed: return WriteFault::kWriteFailed;
  }
  return WriteFault::kWriteFailed;
}

// The seal's base records, read from the old side; kNone where it holds nothing readable.
std::vector<EntryBase> ReadBases(const WriteOptions& options, const SBNdtAry& changes) {
  std::vector<EntryBase> bases(changes.size());
  const std::string& baseDir = options.baseDir;
  if (baseDir.empty()) return bases;
  LibraryLookup libraries;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // With based empty, every entry takes a base; otherwise an entry that is unmarked or past its
    // end keeps the empty base. For example, based of size 2 with 3 changes leaves entry 2 without
    // a base.
    if (!options.based.empty() && (i >= options.based.size() || !options.based[i])) continue;
    // A failed read resets the entry to the empty record rather than keeping whatever
    // ReadEntryBase left there.
    if (ReadEntryBase(baseDir, changes[i], libraries, &bases[i]) != 0) bases[i] = {};
  }
  return bases;
}

}  // namespace

int WriteDiffFile(const std::string& path, const std::string& menuDir, const SBNdtAry& changes,
                  const std::string* description, WriteFailure* why, const WriteOptions& options) {
  WriteFailure failure;
  auto fail = [&](WriteFault fault, int entry) {
    failure = {fault, entry};
    if (why != nullptr) *why = failure;
    return -1;
  };
  if (why != nullptr) *why = failure;
  // A diff that every import would refuse is not written.
  if (changes.empty()) return fail(WriteFault::kNothingToWrite, -1);
  if (!Representable(changes)) return fail(WriteFault::kNotCarried, -1);
  if (const int bad = FirstUnsafeEntry(changes); bad >= 0) return fail(WriteFault::kUnsafeName, bad);
  // Only the format's three ops: the dialogs' excluded mark is theirs and never reaches a file.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::int32_t op = changes[i].op;
    if ((op != kOpAddOrReplace && op != kOpDelete && op != kOpUnset) || !IsKnownKind(changes[i])) {
      return fail(WriteFault::kBadOp, static_cast<int>(i));
    }
  }
  // Signing needs a seal to sign and a trusted comment built from signer->by; TrustedCommentOf
  // returns empty when the publisher, the channel or the time does not fit.
  if (options.signer != nullptr && (!options.seal || TrustedCommentOf(options.signer->by).empty())) {
    return fail(WriteFault::kCannotSign, -1);
  }
  std::vector<EntryBase> bases;
  if (options.seal) bases = ReadBases(options, changes);
  DiffBuilder builder;
  if (!builder.Begin(path, changes, description != nullptr ? *description : std::string(), options.seal)) {
    return fail(WriteFault::kCannotCreate, -1);
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SBNdt& e = changes[i];
    BlockFault f;
    if (e.op != kOpAddOrReplace) {
      f = builder.AddEmpty();
    } else if (IsDocumentLevel(e)) {
      f = builder.AddDocument(menuDir + e.name, e.member);
    } else {
      f = builder.AddFile(menuDir + e.name);
    }
    if (f == BlockFault::kNone) continue;
    // A block failure after a stop was requested is reported as kStopped rather than as the fault
    // that the interrupted copy produced.
    if (CopyStopRequested()) return fail(WriteFault::kStopped, -1);
    return fail(Fault(f), static_cast<int>(i));
  }
  // The path is the user's, outside any menu directory: taken as typed, never matched by case.
  if (builder.Finish(std::move(bases), options.signer) && builder.PlaceOver()) return 0;
  return fail(CopyStopRequested() ? WriteFault::kStopped : WriteFault::kWriteFailed, -1);
}

}  // namespace quarvel
