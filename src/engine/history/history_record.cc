/*
 * Builds, frames, parses and scans the records of an import history. EncodeHistoryRecord writes a
 * record's fields through BodyWriter, which applies the same bounds that the decoder enforces. It
 * then wraps the body in the magic, the body's length written plain and inverted, and a SHA-256 of
 * the body. ReadHistoryFrame checks one frame at an offset, and DecodeHistoryBody parses a body
 * through BodyReader in exactly the encoder's field order. ScanHistoryBytes walks a whole file
 * with both and starts again at the next magic after any frame it cannot use; the last three
 * functions format a record's time, offset and id for display.
 */
#include "engine/history/history_record.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fileio/byte_reader.h"
#include "fileio/coding.h"
#include "platform/civil_date.h"
#include "platform/platform.h"
#include "platform/signing_crypto.h"

namespace quarvel {

namespace {

// The largest offset magnitude accepted, one second short of a day; LocalOffsetAt and TimeFits
// both use it.
constexpr std::int32_t kMaxOffset = 86399;


// Local time minus UTC at `t`, in seconds; 0 when the host cannot tell.
std::int32_t LocalOffsetAt(std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0) return 0;
#else
  if (localtime_r(&t, &local) == nullptr) return 0;
#endif
  // Counts the broken-down local time as if it were UTC; its difference from `t` is the offset. At
  // UTC+9, t = 0 gives 1970-01-01 09:00:00, so asUtc = 32400 and the offset is 32400.
  const std::int64_t asUtc = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                           static_cast<unsigned>(local.tm_mday)) * 86400 +
                             local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t offset = asUtc - static_cast<std::int64_t>(t);
  // An offset out of range is treated like a failed conversion and gives 0.
  return offset >= -kMaxOffset && offset <= kMaxOffset ? static_cast<std::int32_t>(offset) : 0;
}

// Sixteen bytes that no other record shares: the host's secure random source, mixed with the time,
// the process and a counter through SHA-256, so that ids stay distinct should the source fail.
HistoryId NewHistoryId() {
  // Static, so it keeps rising across calls in one process: two ids made within one clock tick
  // still hash different seeds.
  static std::uint64_t counter = 0;
  std::string seed(32, '\0');
  // When the random source fails, its bytes are dropped and the id rests on the clocks, the
  // counter and the process label alone.
  if (!RandomBytes(seed.data(), seed.size())) seed.clear();
  AppendU64(seed, static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  AppendU64(seed, static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  AppendU64(seed, ++counter);
  seed += Host().ProcessLabel();
  Sha256Digest digest{};
  DigestOf(seed.data(), seed.size(), &digest);
  HistoryId id{};
  // The id is the first 16 of the digest's 32 bytes.
  std::memcpy(id.data(), digest.data(), id.size());
  return id;
}

void AppendU8(std::string& out, std::uint8_t v) { out += static_cast<char>(v); }
void AppendBytes(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

// Writes the body, refusing what the decoder would refuse.
class BodyWriter {
 public:
  // The total is checked here as well, so a body fails even when every field fits but their sum
  // passes kMaxHistoryBody.
  bool ok() const { return ok_ && out_.size() <= kMaxHistoryBody; }
  std::string& bytes() { return out_; }

  void U8(std::uint8_t v) { AppendU8(out_, v); }
  void U32(std::uint32_t v) { AppendU32(out_, v); }
  void U64(std::uint64_t v) { AppendU64(out_, v); }
  void Bytes(const void* p, std::size_t n) { AppendBytes(out_, p, n); }
  void Flag(bool v) { U8(v ? 1 : 0); }
  void Text(const std::string& s) {
    // A string too long for its u16 length prefix writes nothing and fails the writer; the bytes
    // after it are never used, because ok() stays false.
    if (s.size() > kMaxHistoryText) {
      ok_ = false;
      return;
    }
    AppendU16(out_, static_cast<std::uint16_t>(s.size()));
    out_ += s;
  }
  void Count(std::size_t n) {
    // The count is still written past the limit: ok_ is already false, so the output is discarded.
    if (n > kMaxHistoryListItems) ok_ = false;
    U32(static_cast<std::uint32_t>(n));
  }
  void Item(const HistoryItem& item) {
    // An empty name fails here, matching BodyReader::Item.
    if (item.name.empty()) ok_ = false;
    Text(item.name);
    Text(item.member);
  }
  // Can only lower ok_: once false it stays false.
  void Require(bool condition) { ok_ = ok_ && condition; }

 private:
  std::string out_;
  bool ok_ = true;
};

// Reads the body's fields, refusing to run past its end.
class BodyReader : public ByteReader {
 public:
  BodyReader(const char* p, std::size_t n) : ByteReader(p, n) {}
  bool Flag(bool* v) {
    std::uint8_t b = 0;
    // Any byte but 0 or 1 is refused, so every decoded flag encodes back to the same byte.
    if (!U8(&b) || b > 1) return false;
    *v = b != 0;
    return true;
  }
  bool Text(std::string* s) {
    std::uint16_t n = 0;
    if (!U16(&n) || Remaining() < n) return false;
    s->assign(Here(), n);
    Skip(n);
    return true;
  }
  // A list's count; each item takes at least `minItem` bytes, so a count that the rest cannot hold
  // is refused before anything is reserved for it.
  bool Count(std::uint32_t* n, std::size_t minItem) {
    // For names, minItem is 6, so a count of 1000 with 5000 bytes left is refused before the
    // caller resizes for it.
    return U32(n) && *n <= kMaxHistoryListItems && std::size_t{*n} * minItem <= Remaining();
  }
  bool Item(HistoryItem* item) { return Text(&item->name) && !item->name.empty() && Text(&item->member); }
  bool Digest(Sha256Digest* d) { return Take(d->data(), d->size()); }
};

bool KnownKind(std::uint8_t k) {
  return k >= static_cast<std::uint8_t>(HistoryKind::kImport) && k <= static_cast<std::uint8_t>(HistoryKind::kUndo);
}

bool KnownOp(std::uint8_t op) {
  return op >= static_cast<std::uint8_t>(HistoryOp::kCreate) && op <= static_cast<std::uint8_t>(HistoryOp::kRebuild);
}

bool NameFitsOp(const HistoryName& n) {
  // The member must be empty exactly when the op is not a document op: kPutDocument with member
  // "X" passes, while kCreate with member "X" fails.
  return !n.item.name.empty() && n.item.member.empty() != IsDocumentOp(n.op);
}

bool TimeFits(std::int64_t utc, std::int32_t offset) {
  return utc >= 0 && utc <= kMaxHistoryTime && offset >= -kMaxOffset && offset <= kMaxOffset;
}

// The first offset from `from` on where a frame could start: the next whole magic, or the end. The
// first bytes of a magic at the very end start nothing there: they stay in the span before them.
std::size_t NextMagic(const std::string& bytes, std::size_t from) {
  if (from >= bytes.size()) return bytes.size();
  // Searches for all 8 magic bytes, so a partial magic at the end is not found and the end is
  // returned.
  const std::size_t at = bytes.find(kHistoryMagic, from, sizeof kHistoryMagic);
  return at == std::string::npos ? bytes.size() : at;
}

}  // namespace

HistoryRecord NewHistoryRecord(HistoryKind kind) {
  HistoryRecord r;
  r.id = NewHistoryId();
  r.kind = kind;
  // The time is read once, so utcSeconds and localOffset describe the same moment.
  const std::time_t now = std::time(nullptr);
  r.utcSeconds = static_cast<std::int64_t>(now);
  r.localOffset = LocalOffsetAt(now);
  r.process = Host().ProcessLabel();
  return r;
}

bool EncodeHistoryRecord(const HistoryRecord& r, std::string* framed) {
  framed->clear();
  BodyWriter w;
  // Bad kind or time only fails the writer; writing goes on, and the result is checked once, after
  // the last field.
  w.Require(KnownKind(static_cast<std::uint8_t>(r.kind)) && TimeFits(r.utcSeconds, r.localOffset));
  AppendU16(w.bytes(), kHistoryVersion);
  w.Bytes(r.id.data(), r.id.size());
  w.U8(static_cast<std::uint8_t>(r.kind));
  w.U64(static_cast<std::uint64_t>(r.utcSeconds));
  // A negative offset is stored as its two's-complement u32; the decoder casts it back, so -10800
  // round-trips.
  w.U32(static_cast<std::uint32_t>(r.localOffset));
  w.Text(r.user);
  w.Text(r.process);
  w.Text(r.diff.fileName);
  w.Flag(r.diff.seal.has_value());
  if (r.diff.seal) w.Bytes(r.diff.seal->data(), r.diff.seal->size());
  w.Flag(r.diff.signer.has_value());
  if (const auto& s = r.diff.signer) {
    w.Text(s->publisher);
    w.Text(s->channel);
    w.U64(s->sequence);
    w.U64(static_cast<std::uint64_t>(s->time));
    w.Bytes(s->keyId.data(), s->keyId.size());
    w.Flag(s->trusted);
    w.Text(s->trustedName);
  }
  w.Text(r.diff.description);
  const HistoryCounts& c = r.counts;
  // Six counts in a fixed order that the decoder reads in the same order.
  for (const std::uint32_t n : {c.created, c.replaced, c.deleted, c.documentsPut, c.documentsDeleted, c.rebuilt}) w.U32(n);
  w.Count(r.names.size());
  for (const HistoryName& n : r.names) {
    w.Require(KnownOp(static_cast<std::uint8_t>(n.op)) && NameFitsOp(n));
    w.U8(static_cast<std::uint8_t>(n.op));
    w.Item(n.item);
  }
  // forced and then excluded, each written as a count followed by its items.
  for (const auto* list : {&r.forced, &r.excluded}) {
    w.Count(list->size());
    for (const HistoryItem& item : *list) w.Item(item);
  }
  w.Flag(r.undo.has_value());
  if (r.undo) {
    w.Text(r.undo->path);
    w.Flag(r.undo->seal.has_value());
    if (r.undo->seal) w.Bytes(r.undo->seal->data(), r.undo->seal->size());
  }
  w.Text(r.outcome);
  // `framed` was cleared first, so it stays empty on every failure.
  if (!w.ok()) return false;

  const std::string& body = w.bytes();
  Sha256Digest digest{};
  if (!DigestOf(body.data(), body.size(), &digest)) return false;
  framed->reserve(kHistoryFrameHead + body.size() + kHistoryFrameTail);
  framed->append(kHistoryMagic, sizeof kHistoryMagic);
  AppendU32(*framed, static_cast<std::uint32_t>(body.size()));
  // The inverted length lets ReadHistoryFrame tell a damaged length field from a real one.
  AppendU32(*framed, ~static_cast<std::uint32_t>(body.size()));
  *framed += body;
  AppendBytes(*framed, digest.data(), digest.size());
  return true;
}

bool DecodeHistoryBody(const char* p, std::size_t n, HistoryRecord* record) {
  // Fields fill a local record that reaches `record` only on success, so a failure leaves the
  // caller's record unchanged.
  HistoryRecord r;
  BodyReader b(p, n);
  std::uint16_t version = 0;
  std::uint8_t kind = 0;
  std::uint64_t utc = 0;
  std::uint32_t offset = 0;
  if (!b.U16(&version) || version != kHistoryVersion) return false;
  // The kind is checked while still a byte, before it becomes a HistoryKind.
  if (!b.Take(r.id.data(), r.id.size()) || !b.U8(&kind) || !KnownKind(kind)) return false;
  r.kind = static_cast<HistoryKind>(kind);
  if (!b.U64(&utc) || !b.U32(&offset)) return false;
  r.utcSeconds = static_cast<std::int64_t>(utc);
  // The cast restores a negative offset. A u64 time above the int64 range turns negative and fails
  // TimeFits below.
  r.localOffset = static_cast<std::int32_t>(offset);
  if (!TimeFits(r.utcSeconds, r.localOffset)) return false;
  if (!b.Text(&r.user) || !b.Text(&r.process) || !b.Text(&r.diff.fileName)) return false;
  bool flag = false;
  if (!b.Flag(&flag)) return false;
  // The seal is created only when its flag is 1, and its 32 bytes are read straight into it.
  if (flag && !b.Digest(&r.diff.seal.emplace())) return false;
  if (!b.Flag(&flag)) return false;
  if (flag) {
    HistorySigner& s = r.diff.signer.emplace();
    std::uint64_t time = 0;
    if (!b.Text(&s.publisher) || !b.Text(&s.channel) || !b.U64(&s.sequence) || !b.U64(&time) ||
        !b.Take(s.keyId.data(), s.keyId.size()) || !b.Flag(&s.trusted) || !b.Text(&s.trustedName)) {
      return false;
    }
    s.time = static_cast<std::int64_t>(time);
  }
  if (!b.Text(&r.diff.description)) return false;
  HistoryCounts& c = r.counts;
  for (std::uint32_t* count : {&c.created, &c.replaced, &c.deleted, &c.documentsPut, &c.documentsDeleted, &c.rebuilt}) {
    if (!b.U32(count)) return false;
  }
  std::uint32_t count = 0;
  // 1 op byte, a u16 name length, at least one name byte and a u16 member length.
  if (!b.Count(&count, 1 + 2 + 1 + 2)) return false;
  r.names.resize(count);
  for (HistoryName& name : r.names) {
    std::uint8_t op = 0;
    if (!b.U8(&op) || !KnownOp(op)) return false;
    name.op = static_cast<HistoryOp>(op);
    if (!b.Item(&name.item) || !NameFitsOp(name)) return false;
  }
  for (auto* list : {&r.forced, &r.excluded}) {
    // Items carry no op byte: 2 + 1 + 2 bytes at least.
    if (!b.Count(&count, 2 + 1 + 2)) return false;
    list->resize(count);
    for (HistoryItem& item : *list) {
      if (!b.Item(&item)) return false;
    }
  }
  if (!b.Flag(&flag)) return false;
  if (flag) {
    HistoryUndo& undo = r.undo.emplace();
    if (!b.Text(&undo.path) || !b.Flag(&flag)) return false;
    if (flag && !b.Digest(&undo.seal.emplace())) return false;
  }
  // Trailing bytes are refused, so the body holds nothing after the outcome.
  if (!b.Text(&r.outcome) || !b.AtEnd()) return false;
  *record = std::move(r);
  return true;
}

HistoryFrame ReadHistoryFrame(const std::string& bytes, std::size_t pos, std::size_t* bodyAt, std::size_t* bodySize,
                              std::size_t* frameSize) {
  // `pos` must not exceed bytes.size(), or this subtraction wraps.
  const std::size_t left = bytes.size() - pos;
  const std::size_t magicHeld = left < sizeof kHistoryMagic ? left : sizeof kHistoryMagic;
  // Only as much of the magic as the bytes still hold is compared, so a magic cut short by the end
  // reads as kCut, not kDamaged. No bytes left is kDamaged.
  if (magicHeld == 0 || std::memcmp(bytes.data() + pos, kHistoryMagic, magicHeld) != 0) return HistoryFrame::kDamaged;
  if (left < kHistoryFrameHead) return HistoryFrame::kCut;
  // The length and its complement follow the 8-byte magic.
  const std::uint32_t length = DecodeU32(bytes.data() + pos + 8);
  const std::uint32_t check = DecodeU32(bytes.data() + pos + 12);
  // A zero length is refused; the encoder always writes at least the version, id and fixed fields.
  if (length == 0 || length > kMaxHistoryBody || check != ~length) return HistoryFrame::kDamaged;
  const std::size_t size = kHistoryFrameHead + length + kHistoryFrameTail;
  if (left < size) return HistoryFrame::kCut;
  Sha256Digest digest{};
  // The body's digest must equal the 32 bytes that follow the body.
  if (!DigestOf(bytes.data() + pos + kHistoryFrameHead, length, &digest) ||
      std::memcmp(digest.data(), bytes.data() + pos + kHistoryFrameHead + length, digest.size()) != 0) {
    return HistoryFrame::kDamaged;
  }
  *bodyAt = pos + kHistoryFrameHead;
  *bodySize = length;
  *frameSize = size;
  return HistoryFrame::kWhole;
}

bool DecodeHistoryRecord(const std::string& framed, HistoryRecord* record) {
  std::size_t at = 0, size = 0, frame = 0;
  // The frame must span the whole string, so any bytes after it fail the decode.
  return ReadHistoryFrame(framed, 0, &at, &size, &frame) == HistoryFrame::kWhole && frame == framed.size() &&
         DecodeHistoryBody(framed.data() + at, size, record);
}

void ScanHistoryBytes(const std::string& bytes, std::vector<ScannedRecord>* records,
                      std::vector<HistorySpan>* damaged) {
  records->clear();
  damaged->clear();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t at = 0, size = 0, frame = 0;
    const HistoryFrame f = ReadHistoryFrame(bytes, pos, &at, &size, &frame);
    if (f == HistoryFrame::kWhole) {
      ScannedRecord scanned;
      scanned.offset = static_cast<std::int64_t>(pos);
      // A whole frame whose body cannot be read becomes one kUnknown span of the frame's size. Its
      // digest proved where it ends, so the scan steps over it instead of searching for a magic.
      if (DecodeHistoryBody(bytes.data() + at, size, &scanned.record)) {
        records->push_back(std::move(scanned));
      } else {
        damaged->push_back({scanned.offset, static_cast<std::int64_t>(frame), HistoryDamageKind::kUnknown});
      }
      pos += frame;
      continue;
    }
    // A span runs to the next magic: bytes that hold none are one span, and each magic that starts
    // no whole frame starts a span of its own. A frame that the end cuts is told as such only when no
    // other magic follows it: one that does was overwritten, not cut.
    const std::size_t next = NextMagic(bytes, pos + 1);
    const bool cut = f == HistoryFrame::kCut && next == bytes.size();
    damaged->push_back({static_cast<std::int64_t>(pos), static_cast<std::int64_t>(next - pos),
                        cut ? HistoryDamageKind::kCut : HistoryDamageKind::kDamaged});
    pos = next;
  }
}

std::string HistoryLocalTimeText(const HistoryRecord& record) {
  const std::int64_t local = record.utcSeconds + record.localOffset;
  // Division truncates toward zero, so the next lines floor it: local = -1 gives days -1 and secs
  // 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return text;
}

std::string HistoryOffsetText(std::int32_t offset) {
  const char sign = offset < 0 ? '-' : '+';
  // Widened before negation; the seconds of the offset are dropped, so -12600 gives "-03:30".
  const std::int64_t a = offset < 0 ? -static_cast<std::int64_t>(offset) : offset;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", sign, static_cast<long long>(a / 3600),
                static_cast<long long>(a / 60 % 60));
  return text;
}

std::string HistoryIdHex(const HistoryId& id) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : id) {
    // High nibble first, two digits per byte: 16 bytes give 32 characters.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace quarvel
