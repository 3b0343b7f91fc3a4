// The history file keeps every record appended to it, in order, within its bound: an append is one
// flushed write at the end, damage is reported and passed, a record is appended once even when its
// append is retried, and a process ended at any step of an append (its rotation included) leaves the
// old pair of files or the new one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/history/history_file.h"
#include "engine/import/dir_lock.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace quarvel {
namespace {

constexpr int kKilled = 77;

// A record told apart by `n`; `bulk` names of nearly kMaxHistoryText bytes make it large.
HistoryRecord RecordNo(int n, int bulk = 0) {
  HistoryRecord r;
  for (std::size_t i = 0; i < r.id.size(); ++i) r.id[i] = static_cast<std::uint8_t>(n * 7 + i);
  r.id[0] = static_cast<std::uint8_t>(n);
  r.id[1] = static_cast<std::uint8_t>(n >> 8);
  r.kind = HistoryKind::kImport;
  r.utcSeconds = 1765476000 + n;
  r.diff.fileName = "update" + std::to_string(n) + ".kmd";
  r.counts.created = static_cast<std::uint32_t>(n);
  for (int i = 0; i < bulk; ++i) {
    r.names.push_back({HistoryOp::kCreate, {std::string(60000, static_cast<char>('A' + i % 26)), ""}});
  }
  return r;
}

std::string Framed(const HistoryRecord& r) {
  std::string out;
  EXPECT_TRUE(EncodeHistoryRecord(r, &out));
  return out;
}

// The numbers (created counts) of the records read, in order.
std::vector<int> Numbers(const HistoryLog& log) {
  std::vector<int> out;
  for (const HistoryEntry& e : log.records) out.push_back(static_cast<int>(e.record.counts.created));
  return out;
}

HistoryLog Read(const std::string& dir) {
  HistoryLog log;
  EXPECT_EQ(ReadHistory(dir, &log), 0);
  return log;
}

std::int64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

class HistoryFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string menu_ = dir_.Sub("menu");
  std::string current_ = menu_ + kHistoryName;
  std::string older_ = menu_ + kOlderHistoryName;
};

TEST_F(HistoryFileTest, AppendsReadBackInOrder) {
  HistoryLog log;
  ASSERT_EQ(ReadHistory(menu_, &log), 0);  // no history: nothing, and no failure
  EXPECT_TRUE(log.records.empty() && log.damaged.empty());
  std::string all;
  for (int n = 1; n <= 3; ++n) {
    const std::string framed = Framed(RecordNo(n));
    EXPECT_EQ(AppendHistoryRecord(menu_, framed), HistoryAppend::kAppended);
    all += framed;
  }
  EXPECT_EQ(ReadFile(current_), all);  // the frames, one after another, nothing else
  log = Read(menu_);
  ASSERT_EQ(Numbers(log), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(log.damaged.empty());
  EXPECT_EQ(log.records[0].record, RecordNo(1));
  EXPECT_EQ(log.records[1].offset, static_cast<std::int64_t>(Framed(RecordNo(1)).size()));
  EXPECT_STREQ(log.records[2].file, kHistoryName);
  EXPECT_FALSE(Exists(older_));
}

// One write of the whole frame, flushed; the directory flushed when the append made the file.
TEST_F(HistoryFileTest, AppendIsOneFlushedWrite) {
  FaultPlatform faults(NativePlatform());
  ScopedHost host(&faults);
  ASSERT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(1))), HistoryAppend::kAppended);
  EXPECT_EQ(faults.Count(FaultOp::kWrite), 1);
  EXPECT_EQ(faults.Count(FaultOp::kFlush), 1);
  EXPECT_EQ(faults.Count(FaultOp::kFlushDir), 1);
  faults.ResetCounts();
  ASSERT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(2, 3))), HistoryAppend::kAppended);
  EXPECT_EQ(faults.Count(FaultOp::kWrite), 1);
  EXPECT_EQ(faults.Count(FaultOp::kFlush), 1);
  EXPECT_EQ(faults.Count(FaultOp::kFlushDir), 0);
}

TEST_F(HistoryFileTest, OnlyWholeRecordsAreAppended) {
  const std::string a = Framed(RecordNo(1)), b = Framed(RecordNo(2));
  for (const std::string& bytes : {std::string(), std::string("garbage"), a + b, a.substr(0, a.size() - 1), a + "x"}) {
    EXPECT_EQ(AppendHistoryRecord(menu_, bytes), HistoryAppend::kNotARecord);
    EXPECT_EQ(AppendHistoryRecordOnce(menu_, bytes), HistoryAppend::kNotARecord);
  }
  EXPECT_FALSE(Exists(current_));
}

// A commit that appended its record and a recovery that retries it leave the record there once.
TEST_F(HistoryFileTest, AppendOnceAppendsExactlyOnce) {
  const std::string r = Framed(RecordNo(5));
  bool found = true;
  ASSERT_EQ(HasHistoryRecord(menu_, RecordNo(5).id, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, r), HistoryAppend::kAppended);
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, r), HistoryAppend::kAlreadyThere);
  ASSERT_EQ(HasHistoryRecord(menu_, RecordNo(5).id, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(Numbers(Read(menu_)), (std::vector<int>{5}));
  // Still found once it has moved to the older file.
  std::filesystem::rename(current_, older_);
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, r), HistoryAppend::kAlreadyThere);
  EXPECT_FALSE(Exists(current_));
}

// Damage is reported with its place and never hides a record after it; a record cut by a failed
// append does not count as there, so a retry appends it whole.
TEST_F(HistoryFileTest, DamageIsReportedAndPassed) {
  const std::string a = Framed(RecordNo(1)), b = Framed(RecordNo(2));
  WriteFile(current_, a + "scribbled over" + b.substr(0, b.size() - 10));
  HistoryLog log = Read(menu_);
  EXPECT_EQ(Numbers(log), (std::vector<int>{1}));
  ASSERT_EQ(log.damaged.size(), 2u);
  EXPECT_STREQ(log.damaged[0].file, kHistoryName);
  EXPECT_EQ(log.damaged[0].span.offset, static_cast<std::int64_t>(a.size()));
  EXPECT_EQ(log.damaged[0].span.length, 14);
  EXPECT_EQ(log.damaged[0].span.kind, HistoryDamageKind::kDamaged);
  EXPECT_EQ(log.damaged[1].span.offset, static_cast<std::int64_t>(a.size() + 14));
  EXPECT_EQ(log.damaged[1].span.kind, HistoryDamageKind::kCut);

  EXPECT_EQ(AppendHistoryRecordOnce(menu_, b), HistoryAppend::kAppended);
  log = Read(menu_);
  EXPECT_EQ(Numbers(log), (std::vector<int>{1, 2}));
  ASSERT_EQ(log.damaged.size(), 2u);
  EXPECT_EQ(log.damaged[1].span.kind, HistoryDamageKind::kDamaged);  // the cut one, no longer at the end
  EXPECT_EQ(log.damaged[1].span.length, static_cast<std::int64_t>(b.size() - 10));
  // The older file's damage is reported as its own, before the current file's.
  WriteFile(older_, "old scribbles");
  log = Read(menu_);
  ASSERT_EQ(log.damaged.size(), 3u);
  EXPECT_STREQ(log.damaged[0].file, kOlderHistoryName);
  EXPECT_EQ(log.damaged[0].span.length, 13);
}

// A write that a full disk cuts short fails the append and leaves a cut record, which is reported and
// followed by the next append as if it were not there.
TEST_F(HistoryFileTest, FailedWriteLeavesACutRecordThatReadersReport) {
  ASSERT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(1))), HistoryAppend::kAppended);
  {
    FaultPlatform faults(NativePlatform());
    ScopedHost host(&faults);
    faults.FailNth(FaultOp::kWrite, 1);
    EXPECT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(2))), HistoryAppend::kFailed);
    faults.FailNth(FaultOp::kFlush, 1);
    EXPECT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(3))), HistoryAppend::kFailed);
  }
  HistoryLog log = Read(menu_);
  EXPECT_EQ(Numbers(log), (std::vector<int>{1, 3}));  // a record whose flush failed may still be there
  ASSERT_EQ(log.damaged.size(), 1u);
  EXPECT_EQ(log.damaged[0].span.kind, HistoryDamageKind::kDamaged);
  EXPECT_EQ(log.damaged[0].span.length, static_cast<std::int64_t>(Framed(RecordNo(2)).size() / 2));
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, Framed(RecordNo(3))), HistoryAppend::kAlreadyThere);
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, Framed(RecordNo(2))), HistoryAppend::kAppended);
  EXPECT_EQ(Numbers(Read(menu_)), (std::vector<int>{1, 3, 2}));
}

TEST_F(HistoryFileTest, DirectoryUnderTheNameIsNeitherWrittenNorTakenForHistory) {
  std::filesystem::create_directory(current_);
  EXPECT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(1))), HistoryAppend::kFailed);
  HistoryLog log;
  std::string failed;
  EXPECT_NE(ReadHistory(menu_, &log, &failed), 0);
  EXPECT_EQ(failed, current_);
  EXPECT_EQ(AppendHistoryRecordOnce(menu_, Framed(RecordNo(1))), HistoryAppend::kFailed);
  EXPECT_TRUE(std::filesystem::is_directory(current_));
  EXPECT_FALSE(Exists(older_));
}

// Past the bound the current file becomes the older one: the records stay in order, the newest
// are all there, each file stays within the limit, and only the oldest are dropped.
TEST_F(HistoryFileTest, RotationKeepsOrderAndBoundsTheSize) {
  const std::int64_t recordSize = static_cast<std::int64_t>(Framed(RecordNo(0, 10)).size());
  ASSERT_GT(recordSize, 500000);
  const int perFile = static_cast<int>(kHistoryFileLimit / recordSize);
  const int total = 3 * perFile + 2;
  for (int n = 1; n <= total; ++n) {
    ASSERT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(n, 10))), HistoryAppend::kAppended) << n;
    EXPECT_LE(SizeOf(current_), kHistoryFileLimit) << n;
    EXPECT_LE(SizeOf(older_), kHistoryFileLimit) << n;
    const HistoryLog log = Read(menu_);
    const std::vector<int> numbers = Numbers(log);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), n);
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << n;
    // At least a full file's worth is kept: the older file holds what filled the current one.
    EXPECT_GE(static_cast<int>(numbers.size()), std::min(n, perFile)) << n;
    EXPECT_TRUE(log.damaged.empty());
  }
  EXPECT_GT(Numbers(Read(menu_)).front(), 1);  // the oldest went with the older file that was replaced
}

// A file past what any history grows to is not read, and an append moves it aside rather than grow it.
TEST_F(HistoryFileTest, OversizedFileIsNotReadAndIsRotatedAway) {
  WriteFile(current_, "");
  std::filesystem::resize_file(current_, static_cast<std::uintmax_t>(kMaxHistoryFileRead + 1));
  HistoryLog log;
  std::string failed;
  EXPECT_EQ(ReadHistory(menu_, &log, &failed), kHistoryTooLarge);
  EXPECT_EQ(failed, current_);
  EXPECT_EQ(AppendHistoryRecord(menu_, Framed(RecordNo(1))), HistoryAppend::kAppended);
  EXPECT_EQ(SizeOf(older_), kMaxHistoryFileRead + 1);
  EXPECT_EQ(ReadHistory(menu_, &log, &failed), kHistoryTooLarge);
  EXPECT_EQ(failed, older_);
  WriteFile(older_, "");
  EXPECT_EQ(Numbers(Read(menu_)), (std::vector<int>{1}));
}

// A reader that needs no lock: a rotation between its reads of the two files is seen, and the two
// are read again, so that the records it moved are not missed.
TEST_F(HistoryFileTest, ReaderSeesARotationMadeWhileItReads) {
  WriteFile(older_, Framed(RecordNo(1)));
  WriteFile(current_, Framed(RecordNo(2)) + Framed(RecordNo(3)));
  FaultPlatform faults(NativePlatform());
  ScopedHost host(&faults);
  int opens = 0;
  faults.OnStep([&](FaultOp op, int) {
    if (op != FaultOp::kOpenRead || ++opens != 2) return;
    // Between the older file's read and the current file's: another process rotates and appends.
    ASSERT_EQ(NativePlatform().ReplaceFile(current_, older_), 0);
    WriteFile(current_, Framed(RecordNo(4)));
  });
  const HistoryLog log = Read(menu_);
  EXPECT_EQ(Numbers(log), (std::vector<int>{2, 3, 4}));
  EXPECT_GT(opens, 2);
}

// The child's side: {menu directory, kill step, the framed record's file}. Appends the record with
// the process ended at the kill step; 0 when it was appended.
int AppendChildMain(const ChildJob& job) {
  if (job.size() != 3) return 2;
  const std::string framed = ReadFile(job[2]);
  FaultPlatform faults(NativePlatform());
  SetHost(&faults);
  faults.ExitAt(std::stoi(job[1]), kKilled);
  return AppendHistoryRecord(job[0], framed) == HistoryAppend::kAppended ? 0 : 1;
}

CHILD_PROCESS_ENTRY(HistoryAppendChild, AppendChildMain);

// A process ended at every step of an append that rotates: the files hold the old pair (the older
// records and the current ones), or the new pair (the current ones now older, and nothing, a cut
// record or the new record after them), never a record twice or one lost but the older file's; and
// a retry of the append leaves the new record there exactly once.
TEST_F(HistoryFileTest, CrashAtEveryStepLeavesTheOldPairOrTheNew) {
  const std::string olderBytes = Framed(RecordNo(1));
  const std::string currentBytes = Framed(RecordNo(2, 30)) + Framed(RecordNo(3, 30));
  const std::string framed = Framed(RecordNo(4, 10));
  ASSERT_LE(static_cast<std::int64_t>(currentBytes.size()), kHistoryFileLimit);
  ASSERT_GT(static_cast<std::int64_t>(currentBytes.size() + framed.size()), kHistoryFileLimit);
  const std::string recordFile = dir_.path() + "record.bin";
  WriteFile(recordFile, framed);
  const std::vector<int> oldPair{1, 2, 3}, rotated{2, 3}, appended{2, 3, 4};
  int step = 1;
  for (;; ++step) {
    std::filesystem::remove_all(menu_);
    std::filesystem::create_directory(menu_);
    WriteFile(older_, olderBytes);
    WriteFile(current_, currentBytes);
    const int code = RunChild("HistoryAppendChild", AppendChildMain, {menu_, std::to_string(step), recordFile});
    if (code == 0) break;
    ASSERT_EQ(code, kKilled) << "step " << step;
    HistoryLog log = Read(menu_);
    const std::vector<int> numbers = Numbers(log);
    EXPECT_TRUE(numbers == oldPair || numbers == rotated || numbers == appended) << "step " << step;
    for (const HistoryDamage& d : log.damaged) {
      EXPECT_STREQ(d.file, kHistoryName) << "step " << step;
      EXPECT_EQ(d.span.kind, HistoryDamageKind::kCut) << "step " << step;
    }
    EXPECT_EQ(ReadFile(older_), numbers == oldPair ? olderBytes : currentBytes) << "step " << step;

    EXPECT_NE(AppendHistoryRecordOnce(menu_, framed), HistoryAppend::kFailed) << "step " << step;
    log = Read(menu_);
    EXPECT_EQ(Numbers(log), appended) << "step " << step;
    EXPECT_EQ(ReadFile(older_), currentBytes) << "step " << step;
    EXPECT_LE(SizeOf(current_), kHistoryFileLimit) << "step " << step;
  }
  EXPECT_GE(step, 6);  // the rotation, its flush, the create, the write, the flushes: each was a kill point
  EXPECT_EQ(Numbers(Read(menu_)), appended);
}

// The child's side: {menu directory, first number, count}. Appends that many records, each under
// the directory's lock, as imports do.
int LockedAppendsMain(const ChildJob& job) {
  if (job.size() != 3) return 2;
  const int first = std::stoi(job[1]), count = std::stoi(job[2]);
  for (int n = first; n < first + count; ++n) {
    DirLock lock;
    ImportRefusal r = lock.Take(job[0]);
    // The other process holds the lock, or has just let it go (a lock file removed between this
    // one's open and its lock is refused once, as another import would be): try again.
    for (int wait = 0; r != ImportRefusal::kNone && wait < 20000; ++wait) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      r = lock.Take(job[0]);
    }
    if (r != ImportRefusal::kNone) return 3;
    if (AppendHistoryRecord(job[0], Framed(RecordNo(n))) != HistoryAppend::kAppended) return 4;
  }
  return 0;
}

CHILD_PROCESS_ENTRY(HistoryLockedChild, LockedAppendsMain);

// Two processes appending at once under the lock lose no record and tear none.
TEST_F(HistoryFileTest, TwoProcessesUnderTheLockLoseNoRecord) {
  constexpr int kEach = 40;
  ChildProcess a, b;
  ASSERT_TRUE(a.Start("HistoryLockedChild", LockedAppendsMain, {menu_, "1000", std::to_string(kEach)}));
  ASSERT_TRUE(b.Start("HistoryLockedChild", LockedAppendsMain, {menu_, "2000", std::to_string(kEach)}));
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  const HistoryLog log = Read(menu_);
  EXPECT_TRUE(log.damaged.empty());
  std::vector<int> fromA, fromB;
  for (const int n : Numbers(log)) (n < 2000 ? fromA : fromB).push_back(n);
  ASSERT_EQ(fromA.size(), static_cast<std::size_t>(kEach));
  ASSERT_EQ(fromB.size(), static_cast<std::size_t>(kEach));
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(fromA[static_cast<std::size_t>(i)], 1000 + i);
    EXPECT_EQ(fromB[static_cast<std::size_t>(i)], 2000 + i);
  }
}

}  // namespace
}  // namespace quarvel
