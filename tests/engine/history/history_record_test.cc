// A history record says what an import did, and its frame proves its bytes: a record reads back
// exactly as written, every changed or missing byte is told, and a reader finds the records after a
// damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "engine/history/history_record.h"
#include "fileio/coding.h"
#include "platform/platform.h"
#include "support/test_data.h"

namespace quarvel {
namespace {

Sha256Digest DigestFilled(std::uint8_t v) {
  Sha256Digest d{};
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(v + i);
  return d;
}

// A record with every field set, CP932 names included.
HistoryRecord FullRecord(std::uint8_t seed = 1) {
  HistoryRecord r;
  for (std::size_t i = 0; i < r.id.size(); ++i) r.id[i] = static_cast<std::uint8_t>(seed * 16 + i);
  r.kind = HistoryKind::kImport;
  r.utcSeconds = 1765476000;
  r.localOffset = 9 * 3600;
  r.user = "taro";
  r.process = "pid 4242 on branch-07";
  r.diff.fileName = "update.kmd";
  r.diff.seal = DigestFilled(seed);
  HistorySigner s;
  s.publisher = "本社 Head office";
  s.channel = "menus";
  s.sequence = 7;
  s.time = 1765475000;
  s.keyId = {0x3F, 0x1A, 1, 2, 3, 4, 5, 0xC2};
  s.trusted = true;
  s.trustedName = "hq";
  r.diff.signer = s;
  r.diff.description = "sample update \x8C\xA9\x90\xCF";  // 見積 in CP932
  r.counts = {1, 2, 3, 4, 5, 6};
  r.names = {{HistoryOp::kCreate, {"NEWMENU.SST", ""}},
             {HistoryOp::kReplace, {"SALES.SST", ""}},
             {HistoryOp::kDelete, {"OLDMENU.SST", ""}},
             {HistoryOp::kPutDocument, {"DOCS.SSD", "\x8C\xA9\x90\xCF" "B"}},
             {HistoryOp::kDeleteDocument, {"DOCS.SSD", "C"}},
             {HistoryOp::kRebuild, {"DOCS.SSD", ""}}};
  r.forced = {{"SALES.SST", ""}, {"DOCS.SSD", "D"}};
  r.excluded = {{"PRICES.CSV", ""}};
  r.undo = HistoryUndo{"/home/taro/before-update.kmd", DigestFilled(99)};
  r.outcome = "";
  return r;
}

std::string Framed(const HistoryRecord& r) {
  std::string out;
  EXPECT_TRUE(EncodeHistoryRecord(r, &out));
  return out;
}

struct Scan {
  std::vector<ScannedRecord> records;
  std::vector<HistorySpan> damaged;
};

Scan ScanOf(const std::string& bytes) {
  Scan s;
  ScanHistoryBytes(bytes, &s.records, &s.damaged);
  return s;
}

// Every byte is in a record or in a span, in order, with nothing left out.
void ExpectCovered(const std::string& bytes, const Scan& s, const std::vector<std::size_t>& frameSizes) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
  for (std::size_t i = 0; i < s.records.size(); ++i) pieces.push_back({s.records[i].offset, frameSizes.at(i)});
  for (const HistorySpan& d : s.damaged) pieces.push_back({d.offset, d.length});
  std::sort(pieces.begin(), pieces.end());
  std::int64_t at = 0;
  for (const auto& p : pieces) {
    EXPECT_EQ(p.first, at);
    at = p.first + p.second;
  }
  EXPECT_EQ(at, static_cast<std::int64_t>(bytes.size()));
}

TEST(HistoryRecordCodec, RoundTripsEveryField) {
  for (const HistoryRecord& r : {FullRecord(), NewHistoryRecord(HistoryKind::kRecoveryRolledBack)}) {
    const std::string framed = Framed(r);
    HistoryRecord back;
    ASSERT_TRUE(DecodeHistoryRecord(framed, &back));
    EXPECT_EQ(back, r);
    EXPECT_EQ(Framed(back), framed);
  }
  HistoryRecord bare;  // no seal, no signer, no undo, empty lists
  bare.kind = HistoryKind::kUndo;
  bare.outcome = "rolled back: its old state is back";
  HistoryRecord back;
  ASSERT_TRUE(DecodeHistoryRecord(Framed(bare), &back));
  EXPECT_EQ(back, bare);
  EXPECT_FALSE(back.diff.seal || back.diff.signer || back.undo);
}

TEST(HistoryRecordCodec, FrameIsMagicLengthBodyAndItsDigest) {
  const std::string framed = Framed(FullRecord());
  ASSERT_GT(framed.size(), kHistoryFrameHead + kHistoryFrameTail);
  const std::size_t body = framed.size() - kHistoryFrameHead - kHistoryFrameTail;
  EXPECT_EQ(framed.compare(0, 8, std::string("QVHREC\r\n")), 0);
  EXPECT_EQ(DecodeU32(framed.data() + 8), body);
  EXPECT_EQ(DecodeU32(framed.data() + 12), ~static_cast<std::uint32_t>(body));
  Sha256Digest d{};
  ASSERT_TRUE(DigestOf(framed.data() + kHistoryFrameHead, body, &d));
  EXPECT_EQ(framed.substr(framed.size() - 32), std::string(reinterpret_cast<const char*>(d.data()), 32));
  // The body opens with its version and the record's id.
  EXPECT_EQ(DecodeU16(framed.data() + 16), kHistoryVersion);
  EXPECT_EQ(framed.substr(18, 16), std::string(reinterpret_cast<const char*>(FullRecord().id.data()), 16));
}

TEST(HistoryRecordCodec, EncoderRefusesWhatTheLayoutCannotHold) {
  std::string out = "x";
  const auto refused = [&](HistoryRecord r) {
    const bool ok = EncodeHistoryRecord(r, &out);
    return !ok && out.empty();
  };
  HistoryRecord r = FullRecord();
  r.user = std::string(kMaxHistoryText + 1, 'u');
  EXPECT_TRUE(refused(r));
  r.user = std::string(kMaxHistoryText, 'u');
  EXPECT_TRUE(EncodeHistoryRecord(r, &out));
  r = FullRecord();
  r.kind = static_cast<HistoryKind>(0);
  EXPECT_TRUE(refused(r));
  r.kind = static_cast<HistoryKind>(5);
  EXPECT_TRUE(refused(r));
  r = FullRecord();
  r.names.push_back({static_cast<HistoryOp>(7), {"A", ""}});
  EXPECT_TRUE(refused(r));
  r = FullRecord();
  r.names.push_back({HistoryOp::kPutDocument, {"DOCS.SSD", ""}});  // a document's op without its document
  EXPECT_TRUE(refused(r));
  r = FullRecord();
  r.names.push_back({HistoryOp::kCreate, {"A.SST", "member"}});    // a file's op with one
  EXPECT_TRUE(refused(r));
  r = FullRecord();
  r.excluded.push_back({"", ""});
  EXPECT_TRUE(refused(r));
  for (const std::int32_t offset : {86400, -86400}) {
    r = FullRecord();
    r.localOffset = offset;
    EXPECT_TRUE(refused(r));
  }
  for (const std::int64_t utc : {std::int64_t{-1}, kMaxHistoryTime + 1}) {
    r = FullRecord();
    r.utcSeconds = utc;
    EXPECT_TRUE(refused(r));
  }
  r = FullRecord();
  r.forced.assign(kMaxHistoryListItems + 1, {"A", ""});
  EXPECT_TRUE(refused(r));
  r = FullRecord();
  r.names.assign(40, {HistoryOp::kCreate, {std::string(kMaxHistoryText, 'n'), ""}});  // a body past its bound
  EXPECT_TRUE(refused(r));
}

// A record changed in any one byte, to any other value, reads as no record at all: alone, and between
// two whole records, which are still read, with the damaged one's bytes as one span.
TEST(HistoryRecordCodec, EverySingleByteChangeIsDetected) {
  HistoryRecord small = FullRecord(3);
  small.names.resize(2);
  small.undo.reset();
  const std::string framed = Framed(small);
  const std::string before = Framed(FullRecord(1)), after = Framed(FullRecord(2));
  for (std::size_t i = 0; i < framed.size(); ++i) {
    for (int v = 0; v < 256; ++v) {
      if (v == static_cast<unsigned char>(framed[i])) continue;
      std::string changed = framed;
      changed[i] = static_cast<char>(v);
      const Scan alone = ScanOf(changed);
      ASSERT_TRUE(alone.records.empty()) << "byte " << i << " = " << v;
      ASSERT_EQ(alone.damaged.size(), 1u) << "byte " << i << " = " << v;
      ASSERT_EQ(alone.damaged[0].offset, 0);
      ASSERT_EQ(alone.damaged[0].length, static_cast<std::int64_t>(changed.size()));
      if (v % 37 != 0 && v != (static_cast<unsigned char>(framed[i]) ^ 0x80)) continue;
      const Scan between = ScanOf(before + changed + after);
      ASSERT_EQ(between.records.size(), 2u) << "byte " << i << " = " << v;
      EXPECT_EQ(between.records[0].record, FullRecord(1));
      EXPECT_EQ(between.records[1].record, FullRecord(2));
      ASSERT_EQ(between.damaged.size(), 1u) << "byte " << i << " = " << v;
      EXPECT_EQ(between.damaged[0].offset, static_cast<std::int64_t>(before.size()));
      EXPECT_EQ(between.damaged[0].length, static_cast<std::int64_t>(changed.size()));
      EXPECT_EQ(between.damaged[0].kind, HistoryDamageKind::kDamaged);
    }
  }
}

// Every prefix of a record, as an append that did not finish leaves it, is a cut record at the end,
// after the whole records before it.
TEST(HistoryRecordCodec, CutRecordIsToldAsCut) {
  const std::string first = Framed(FullRecord(1));
  const std::string framed = Framed(FullRecord(2));
  for (std::size_t k = 1; k < framed.size(); ++k) {
    const std::string cut = framed.substr(0, k);
    HistoryRecord r;
    ASSERT_FALSE(DecodeHistoryRecord(cut, &r));
    const Scan alone = ScanOf(cut);
    ASSERT_TRUE(alone.records.empty()) << k;
    ASSERT_EQ(alone.damaged.size(), 1u) << k;
    EXPECT_EQ(alone.damaged[0].kind, HistoryDamageKind::kCut) << k;
    EXPECT_EQ(alone.damaged[0].length, static_cast<std::int64_t>(k));
    const Scan after = ScanOf(first + cut);
    ASSERT_EQ(after.records.size(), 1u) << k;
    ASSERT_EQ(after.damaged.size(), 1u) << k;
    EXPECT_EQ(after.damaged[0].offset, static_cast<std::int64_t>(first.size()));
    EXPECT_EQ(after.damaged[0].kind, HistoryDamageKind::kCut) << k;
  }
}

TEST(HistoryRecordCodec, ReaderFindsTheNextRecordAfterDamage) {
  const std::string a = Framed(FullRecord(1)), b = Framed(FullRecord(2)), c = Framed(FullRecord(3));
  // Bytes before the first record, between two, and a record cut short by a crash that the next
  // append follows: the cut one's claimed length runs over the next, which is still found.
  const std::string garbage = "not a record QVHREC\r\n and not one either";
  const std::string bytes = garbage + a + garbage + b + b.substr(0, b.size() / 2) + c;
  const Scan s = ScanOf(bytes);
  ASSERT_EQ(s.records.size(), 3u);
  EXPECT_EQ(s.records[0].record, FullRecord(1));
  EXPECT_EQ(s.records[1].record, FullRecord(2));
  EXPECT_EQ(s.records[2].record, FullRecord(3));
  EXPECT_EQ(s.records[0].offset, static_cast<std::int64_t>(garbage.size()));
  // The garbage holds a magic, which starts a span of its own: what follows it is no record either.
  const std::int64_t g = static_cast<std::int64_t>(garbage.size()), m = 13;
  const std::int64_t as = static_cast<std::int64_t>(a.size()), bs = static_cast<std::int64_t>(b.size());
  ASSERT_EQ(garbage.find("QVHREC"), static_cast<std::size_t>(m));
  ASSERT_EQ(s.damaged.size(), 5u);
  const std::vector<std::pair<std::int64_t, std::int64_t>> want{
      {0, m}, {m, g - m}, {g + as, m}, {g + as + m, g - m}, {2 * g + as + bs, bs / 2}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(s.damaged[i].offset, want[i].first) << i;
    EXPECT_EQ(s.damaged[i].length, want[i].second) << i;
    EXPECT_EQ(s.damaged[i].kind, HistoryDamageKind::kDamaged) << i;
  }
  ExpectCovered(bytes, s, {a.size(), b.size(), c.size()});
  // A file of nothing but a magic's first bytes is a cut record; an empty one holds nothing.
  EXPECT_EQ(ScanOf("QVH").damaged.at(0).kind, HistoryDamageKind::kCut);
  EXPECT_TRUE(ScanOf("").records.empty());
  EXPECT_TRUE(ScanOf("").damaged.empty());
}

// A whole frame whose body this release does not read (a later version) is reported as such and
// skipped by its length.
TEST(HistoryRecordCodec, WholeFrameOfAnotherVersionIsReportedAndSkipped) {
  std::string framed = Framed(FullRecord(1));
  std::string body = framed.substr(kHistoryFrameHead, framed.size() - kHistoryFrameHead - kHistoryFrameTail);
  body[0] = 2;
  Sha256Digest d{};
  ASSERT_TRUE(DigestOf(body.data(), body.size(), &d));
  const std::string other = framed.substr(0, kHistoryFrameHead) + body + std::string(reinterpret_cast<const char*>(d.data()), 32);
  const std::string next = Framed(FullRecord(2));
  const Scan s = ScanOf(other + next);
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0].record, FullRecord(2));
  ASSERT_EQ(s.damaged.size(), 1u);
  EXPECT_EQ(s.damaged[0].kind, HistoryDamageKind::kUnknown);
  EXPECT_EQ(s.damaged[0].offset, 0);
  EXPECT_EQ(s.damaged[0].length, static_cast<std::int64_t>(other.size()));
}

// The decoder takes exactly what the encoder writes: a body changed at random that still decodes
// encodes back to the very same bytes, so no two byte strings read as one record.
TEST(HistoryRecordCodec, DecoderMirrorsEncoder) {
  const std::string framed = Framed(FullRecord(5));
  const std::string body = framed.substr(kHistoryFrameHead, framed.size() - kHistoryFrameHead - kHistoryFrameTail);
  std::uint32_t x = 12345;
  const auto next = [&] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  int decoded = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string b = body;
    const int changes = 1 + static_cast<int>(next() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = next() % b.size();
      switch (next() % 4) {
        case 0: b[at] = static_cast<char>(next()); break;
        case 1: b.erase(at, 1 + next() % 4); break;
        case 2: b.insert(at, 1 + next() % 3, static_cast<char>(next())); break;
        default: b[at] = static_cast<char>(b[at] ^ 1); break;
      }
      if (b.empty()) b = "x";
    }
    HistoryRecord r;
    if (!DecodeHistoryBody(b.data(), b.size(), &r)) continue;
    ++decoded;
    std::string again;
    ASSERT_TRUE(EncodeHistoryRecord(r, &again)) << round;
    ASSERT_EQ(again.substr(kHistoryFrameHead, again.size() - kHistoryFrameHead - kHistoryFrameTail), b) << round;
  }
  EXPECT_GT(decoded, 100);  // the changes reached records that still decode, not only refusals
}

TEST(HistoryRecordTimes, LocalTimeIsUtcMovedByTheOffset) {
  HistoryRecord r;
  EXPECT_EQ(HistoryLocalTimeText(r), "1970-01-01 00:00:00");
  r.utcSeconds = 1765476000;  // 2025-12-11 18:00:00 UTC
  EXPECT_EQ(HistoryLocalTimeText(r), "2025-12-11 18:00:00");
  r.localOffset = 9 * 3600;
  EXPECT_EQ(HistoryLocalTimeText(r), "2025-12-12 03:00:00");
  r.localOffset = -(3 * 3600 + 1800);
  EXPECT_EQ(HistoryLocalTimeText(r), "2025-12-11 14:30:00");
  r.utcSeconds = 951782400;  // 2000-02-29 00:00:00 UTC
  r.localOffset = -60;
  EXPECT_EQ(HistoryLocalTimeText(r), "2000-02-28 23:59:00");
  r.utcSeconds = kMaxHistoryTime;
  r.localOffset = 0;
  EXPECT_EQ(HistoryLocalTimeText(r), "9999-12-31 23:59:59");
  EXPECT_EQ(HistoryOffsetText(9 * 3600), "+09:00");
  EXPECT_EQ(HistoryOffsetText(-(3 * 3600 + 1800)), "-03:30");
  EXPECT_EQ(HistoryOffsetText(0), "+00:00");
}

TEST(HistoryRecordTimes, NewRecordTakesNowTheLocalOffsetAndTheProcess) {
#ifndef _WIN32
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "JST-9", 1);
  tzset();
#endif
  const std::time_t before = std::time(nullptr);
  const HistoryRecord r = NewHistoryRecord(HistoryKind::kImport);
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(r.utcSeconds, static_cast<std::int64_t>(before));
  EXPECT_LE(r.utcSeconds, static_cast<std::int64_t>(after));
  EXPECT_EQ(r.process, Host().ProcessLabel());
  EXPECT_TRUE(r.user.empty());
  const std::time_t t = static_cast<std::time_t>(r.utcSeconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  EXPECT_EQ(HistoryLocalTimeText(r), text);
#ifndef _WIN32
  EXPECT_EQ(r.localOffset, 9 * 3600);
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(HistoryIdHex(NewHistoryRecord(HistoryKind::kImport).id));
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace quarvel
