// One record of a menu directory's import history: what an import, a recovery or an undo did there,
// when and by whom, with which diff. Records are appended to the history file (history_file.h) one
// frame at a time; a frame proves its own bytes, so that a reader tells a damaged or cut record from
// a whole one and finds the next record after it.
//
// Frame, little-endian:
//   magic   "QVHREC\r\n" (8 bytes)
//   u32 L   the body's length, 1..kMaxHistoryBody
//   u32     L with every bit inverted
//   body    L bytes
//   digest  SHA-256 of the body (32 bytes)
//
// Body (version 1); S is a u16 length N, then N bytes (CP932 unless said otherwise):
//   u16 version 1
//   id (16 bytes)
//   u8 kind (HistoryKind)
//   u64 UTC seconds since 1970 (0 .. the end of 9999), u32 the local offset in seconds (signed, |x| < 86400)
//   S user, S process
//   S the diff's file name
//   u8 sealed (0, 1); when 1: the seal's body digest (32 bytes)
//   u8 signed (0, 1); when 1: S publisher (UTF-8), S channel, u64 sequence, u64 signing time (UTC
//       seconds, signed), key id (8 bytes), u8 trusted (0, 1), S the name it is trusted as
//   S the diff's description
//   u32 created, replaced, deleted, documents put, documents deleted, rebuilt
//   u32 N, then N names: u8 op (HistoryOp), S name, S member (not empty exactly for a document's op)
//   u32 N, then N conflicts imported over: S name (not empty), S member
//   u32 N, then N entries left out: S name (not empty), S member
//   u8 undo written (0, 1); when 1: S its path, u8 sealed (0, 1); when 1: its seal's body digest
//   S outcome
// and nothing after. Each list holds at most kMaxHistoryListItems items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace quarvel {

constexpr char kHistoryMagic[8] = {'Q', 'V', 'H', 'R', 'E', 'C', '\r', '\n'};
constexpr std::uint16_t kHistoryVersion = 1;
constexpr std::size_t kHistoryFrameHead = 8 + 4 + 4;
constexpr std::size_t kHistoryFrameTail = 32;
constexpr std::size_t kMaxHistoryBody = 2 * 1024 * 1024;
constexpr std::size_t kMaxHistoryText = 0xFFFF;  // bytes of one string
constexpr std::size_t kMaxHistoryListItems = 65536;
// The last second of 9999-12-31 UTC: times are shown with four-digit years.
constexpr std::int64_t kMaxHistoryTime = 253402300799;

using HistoryId = std::array<std::uint8_t, 16>;

enum class HistoryKind : std::uint8_t {
  kImport = 1,               // a diff imported
  kRecoveryCompleted = 2,    // an interrupted import completed by a recovery
  kRecoveryRolledBack = 3,   // an interrupted import rolled back by a recovery
  kUndo = 4,                 // an update taken back: an undo diff imported
};

// What an import did to one name, in the words of its dry run.
enum class HistoryOp : std::uint8_t {
  kCreate = 1,
  kReplace = 2,
  kDelete = 3,
  kPutDocument = 4,     // member: the document
  kDeleteDocument = 5,  // member: the document
  kRebuild = 6,         // a library rebuilt for its documents' changes
};

constexpr bool IsDocumentOp(HistoryOp op) { return op == HistoryOp::kPutDocument || op == HistoryOp::kDeleteDocument; }

// A file (member empty) or a document of a library.
struct HistoryItem {
  std::string name;
  std::string member;
  bool operator==(const HistoryItem& o) const { return name == o.name && member == o.member; }
};

struct HistoryName {
  HistoryOp op = HistoryOp::kCreate;
  HistoryItem item;
  bool operator==(const HistoryName& o) const { return op == o.op && item == o.item; }
};

// Who signed the diff, as its signature says, and whether that key was trusted here then.
struct HistorySigner {
  std::string publisher;  // UTF-8, as the signature carries it
  std::string channel;
  std::uint64_t sequence = 0;
  std::int64_t time = 0;  // the signing time, seconds since 1970 UTC
  std::array<std::uint8_t, 8> keyId{};
  bool trusted = false;
  std::string trustedName;  // the name the trusted keys give that key
  bool operator==(const HistorySigner& o) const {
    return publisher == o.publisher && channel == o.channel && sequence == o.sequence && time == o.time &&
           keyId == o.keyId && trusted == o.trusted && trustedName == o.trustedName;
  }
};

struct HistoryDiff {
  std::string fileName;               // no directory
  std::optional<Sha256Digest> seal;   // the seal's body digest; none for a diff without a seal
  std::optional<HistorySigner> signer;
  std::string description;
  bool operator==(const HistoryDiff& o) const {
    return fileName == o.fileName && seal == o.seal && signer == o.signer && description == o.description;
  }
};

struct HistoryCounts {
  std::uint32_t created = 0, replaced = 0, deleted = 0, documentsPut = 0, documentsDeleted = 0, rebuilt = 0;
  bool operator==(const HistoryCounts& o) const {
    return created == o.created && replaced == o.replaced && deleted == o.deleted &&
           documentsPut == o.documentsPut && documentsDeleted == o.documentsDeleted && rebuilt == o.rebuilt;
  }
};

// The undo diff that the import wrote.
struct HistoryUndo {
  std::string path;
  std::optional<Sha256Digest> seal;
  bool operator==(const HistoryUndo& o) const { return path == o.path && seal == o.seal; }
};

struct HistoryRecord {
  HistoryId id{};
  HistoryKind kind = HistoryKind::kImport;
  std::int64_t utcSeconds = 0;
  std::int32_t localOffset = 0;  // seconds east of UTC where and when the record was made
  std::string user;              // empty when not known
  std::string process;           // the platform's label of the process: "pid 123 on HOST"
  HistoryDiff diff;
  HistoryCounts counts;
  std::vector<HistoryName> names;
  std::vector<HistoryItem> forced;    // conflicts imported over
  std::vector<HistoryItem> excluded;  // entries left out
  std::optional<HistoryUndo> undo;
  std::string outcome;                // a recovery's account in words; empty otherwise
  bool operator==(const HistoryRecord& o) const {
    return id == o.id && kind == o.kind && utcSeconds == o.utcSeconds && localOffset == o.localOffset &&
           user == o.user && process == o.process && diff == o.diff && counts == o.counts && names == o.names &&
           forced == o.forced && excluded == o.excluded && undo == o.undo && outcome == o.outcome;
  }
  bool operator!=(const HistoryRecord& o) const { return !(*this == o); }
};

// A record of `kind` made now: a new random id, the time in UTC with the local offset of this moment,
// and the platform's label of this process. The rest is the caller's to fill in.
HistoryRecord NewHistoryRecord(HistoryKind kind);

// The framed record, ready to append: false (and `framed` empty) when the record breaks a bound of
// the layout above (a string past kMaxHistoryText, a list past kMaxHistoryListItems, a body past
// kMaxHistoryBody, an unknown kind or op, a time or offset out of range, an empty name, a member on a
// file's op or none on a document's).
bool EncodeHistoryRecord(const HistoryRecord& record, std::string* framed);

// Reads a body (`n` bytes at `p`). Strict, mirroring the encoder: false for anything that
// EncodeHistoryRecord would not have written, so that a record read is one it could write again byte
// for byte.
bool DecodeHistoryBody(const char* p, std::size_t n, HistoryRecord* record);

// What stands at an offset of a history file's bytes.
enum class HistoryFrame {
  kWhole,    // a whole frame whose digest matches
  kCut,      // the magic (or as much of it as the bytes hold) and a frame that runs past their end
  kDamaged,  // anything else: no magic, a length out of range or not confirmed, a digest that differs
};
// Looks at bytes[pos...]. kWhole sets `bodyAt`/`bodySize` (the body's place) and `frameSize`.
HistoryFrame ReadHistoryFrame(const std::string& bytes, std::size_t pos, std::size_t* bodyAt, std::size_t* bodySize,
                              std::size_t* frameSize);

// The record that `framed` holds whole, and nothing else: false otherwise.
bool DecodeHistoryRecord(const std::string& framed, HistoryRecord* record);

// Why a span of a history file holds no record.
enum class HistoryDamageKind {
  kDamaged,  // bytes changed or put there: no whole frame starts anywhere in them
  kCut,      // at the end: a frame that stops short, as an append that did not finish leaves
  kUnknown,  // a whole frame whose body this release cannot read (another version, or a rule broken)
};

struct HistorySpan {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  HistoryDamageKind kind = HistoryDamageKind::kDamaged;
};

struct ScannedRecord {
  std::int64_t offset = 0;  // where its frame starts
  HistoryRecord record;
};

// Reads a history file's bytes from the start: every whole record in order, and every span between
// them that holds none. Where no whole frame starts, the scan goes on at the next magic, so that one
// damaged record hides no later one: a span runs from there to the next magic (or the end), and each
// magic that starts no whole frame begins a span of its own. Every byte is in a record or in a span.
void ScanHistoryBytes(const std::string& bytes, std::vector<ScannedRecord>* records,
                      std::vector<HistorySpan>* damaged);

// The record's local date and time, "YYYY-MM-DD HH:MM:SS": its UTC time moved by its offset.
std::string HistoryLocalTimeText(const HistoryRecord& record);
// An offset as "+09:00" or "-03:30".
std::string HistoryOffsetText(std::int32_t offset);
// 32 lower-case hex digits.
std::string HistoryIdHex(const HistoryId& id);

}  // namespace quarvel
