/*
 * Exercises the diff file writer, reader and checker against byte layouts built by hand. A fixture
 * gives each test a temporary menu directory, filled through MenuDirBuilder, and an output
 * directory where out.kmd is the only expected file, so Leftovers catches abandoned work files.
 * The helpers U32 and LStr build the little-endian fields that the expected bytes are compared
 * with. Output from WriteDiffFile is read back through LoadDiffDirectory, OpenDiffFile or
 * CheckDiffFile. A fault-injecting platform repeats one write while failing each operation in
 * turn, and the last test covers the file-name filter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/diff/diff_check.h"
#include "engine/diff/diff_format.h"
#include "engine/diff/diff_reader.h"
#include "engine/diff/diff_writer.h"
#include "fileio/fileio.h"
#include "platform/dos_time.h"
#include "platform/text.h"
#include "sample/menu_dir_builder.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace quarvel {
namespace {

// The base format alone, as a writer without seals wrote it.
const WriteOptions kPlain{false, ""};

// Four bytes, lowest first: U32(0x01020304) gives 04 03 02 01.
std::string U32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A two-byte little-endian count of the bytes plus the closing NUL, then the bytes and the NUL.
// LStr("A.SST") is 06 00, five letters and 00, eight bytes in all; LStr("") is the three bytes 01
// 00 00.
std::string LStr(const std::string& s) {
  return std::string(1, static_cast<char>((s.size() + 1) & 0xFF)) + static_cast<char>((s.size() + 1) >> 8) + s +
         '\0';
}

// Title and member default to empty, as the plain-file entries below leave them.
SBNdt Entry(std::int32_t op, std::int32_t type, const std::string& name, const std::string& title = "",
            const std::string& member = "") {
  return SBNdt{op, type, name, title, member};
}

class DiffFileTest : public ::testing::Test {
 protected:
  std::string Menu() const { return dir_.path(); }
  std::string Diff() const { return out_dir_ + "out.kmd"; }
  // Files in the output directory other than the diff itself: work files left behind.
  int Leftovers() const {
    int n = 0;
    // The comparison yields a bool, added as 0 or 1.
    for (auto& e : std::filesystem::directory_iterator(out_dir_)) n += e.path().filename() != "out.kmd";
    return n;
  }

  TempDir dir_;
  // Members initialize in declaration order, so dir_ exists before out_dir_ and build_ use its
  // path.
  std::string out_dir_ = dir_.Sub("out");
  MenuDirBuilder build_{dir_.path()};
};

TEST_F(DiffFileTest, DeletionDiffHasTheExactLayout) {
  const SBNdtAry changes = {Entry(kOpDelete, MenuFile, "A.SST", "T")};
  // kPlain selects the unsealed format, which is the one the expected bytes spell out.
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, nullptr, nullptr, kPlain), 0);
  const std::string dir_entry = U32(1) + U32(0) + LStr("A.SST") + LStr("T") + LStr("");
  // The 64-byte header is four leading bytes, three U32 fields and a 48-byte description area. The
  // last U32 is the directory size: 2 for the entry count, 8 for op and type, 8 for LStr("A.SST"),
  // 4 for LStr("T") and 3 for LStr(""), 25 in all. The one-entry directory is followed by the
  // deletion's block, a zero length with no data.
  const std::string expected = std::string("\x71\x0B\x01\x00", 4) + U32(0) + U32(1) + U32(2 + 8 + 8 + 4 + 3) +
                               std::string(48, '\0') + "\x01" + std::string(1, '\0') + dir_entry + U32(0);
  EXPECT_EQ(ReadFile(Diff()), expected);
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(DiffFileTest, DescriptionIsCutTo47Bytes) {
  const SBNdtAry changes = {Entry(kOpDelete, OtherFile, "X.KKK")};
  const std::string long_text(60, 'd');
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, &long_text), 0);
  // Offset 16 is the start of the description area; the 60 bytes are cut to 47 so that a NUL still
  // fits in the 48.
  EXPECT_EQ(ReadFile(Diff()).substr(16, 48), std::string(47, 'd') + '\0');
  SBNdtAry back;
  std::string description;
  ASSERT_EQ(LoadDiffDirectory(Diff(), back, &description), 0);
  EXPECT_EQ(description, std::string(47, 'd'));
}

// 47 bytes would split the 24th double-byte character: the writer stops before it, and a diff of
// another writer that did split one loses that half character only.
TEST_F(DiffFileTest, ADescriptionIsCutAtACharacterNeverInsideOne) {
  build_.File("A.KKK", "abc");
  const SBNdtAry changes = {Entry(0, OtherFile, "A.KKK")};
  std::string kana;
  for (int i = 0; i < 30; ++i) kana += "\x83\x41";  // ア
  // The leading x shifts the two-byte characters by one, so 47 bytes hold the x and exactly 23
  // whole characters (1 + 2 × 23), and the cut needs no adjustment.
  const std::string text = "x" + kana;
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, &text), 0);
  std::string bytes = ReadFile(Diff());
  EXPECT_EQ(bytes.substr(16, 48), text.substr(0, 47) + std::string(1, '\0'));
  SBNdtAry back;
  std::string description;
  ASSERT_EQ(LoadDiffDirectory(Diff(), back, &description), 0);
  EXPECT_EQ(description, text.substr(0, 47));
  // Dropping the x aligns the characters at offset 16: 46 bytes of whole characters plus a lone
  // lead byte fill the 47, as a writer cutting by bytes would leave them.
  std::string split = text.substr(1, 46) + "\x83";  // 23 characters and a lead byte
  bytes.replace(16, 47, split);
  WriteFile(Diff(), bytes);
  ASSERT_EQ(LoadDiffDirectory(Diff(), back, &description), 0);
  // Only the stranded lead byte is lost, and the conversion below confirms that no partial
  // character remains.
  EXPECT_EQ(description, text.substr(1, 46));
  std::string utf8;
  EXPECT_TRUE(Cp932ToUtf8(description, &utf8));
}

TEST_F(DiffFileTest, FileBlocksCarryFlagStampAndBytes) {
  const std::uint32_t stamp = MakeDosStamp(2020, 5, 6, 7, 8, 10);
  build_.File("RO.KKK", "read only", stamp).File("EMPTY.KKK", "", stamp);
  // The read-only attribute must appear as the flag 1 in the block.
  SetReadOnly(Menu() + "RO.KKK", true);
  const SBNdtAry changes = {Entry(kOpAddOrReplace, OtherFile, "RO.KKK"),
                            Entry(kOpAddOrReplace, OtherFile, "EMPTY.KKK")};
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, nullptr, nullptr, kPlain), 0);
  const std::string bytes = ReadFile(Diff());
  // The blocks follow the 64-byte header and the directory, in the order of the changes.
  const std::size_t blocks = 64 + DiffDirectorySize(changes);
  // Each block is a U32 length and its content. For a file that is a U32 flag, the U32 stamp and
  // the bytes, so "read only" gives 9 + 8 = 17 and the empty file just 8.
  EXPECT_EQ(bytes.substr(blocks), U32(9 + 8) + U32(1) + U32(stamp) + "read only" + U32(8) + U32(0) + U32(stamp));
}

TEST_F(DiffFileTest, DocumentBlocksCarryWordSecondNameAndData) {
  // Each member is given as name, second name, data and a U32 word; Z has empty strings and the
  // word 5.
  build_.Library("L.SSD", "lib", {{"A", "second", "abc", 0x01020304}, {"Z", "", "", 5}});
  const SBNdtAry changes = {Entry(kOpAddOrReplace, DocumentLibrary, "L.SSD", "lib", "A"),
                            Entry(kOpAddOrReplace, DocumentLibrary, "L.SSD", "lib", "Z")};
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, nullptr, nullptr, kPlain), 0);
  const std::string bytes = ReadFile(Diff());
  const std::size_t blocks = 64 + DiffDirectorySize(changes);
  // A document block holds the word, the second name as LStr, a U32 data length and the data. That
  // is 4 + 9 + 4 + 3 = 20 bytes for A, and 4 + 3 + 4 = 11 for Z.
  EXPECT_EQ(bytes.substr(blocks),
            U32(9 + 3 + 8) + U32(0x01020304) + LStr("second") + U32(3) + "abc" + U32(3 + 8) + U32(5) + LStr("") + U32(0));
  SBNdtAry back;
  std::string description;
  EXPECT_TRUE(CheckDiffFile(Diff(), &back, &description).ok());
}

TEST_F(DiffFileTest, LoadReadsBackWhatWasWritten) {
  build_.Menu("M.SST", "menu").Library("L.SSD", "lib", {{"A", "", "x"}}).File("F.CSV", "1,2");
  // Mixes a library member with the library itself, a deletion of a file absent from the menu
  // directory, and kOpUnset. The round trip must keep their order and all five fields.
  const SBNdtAry changes = {Entry(kOpAddOrReplace, MenuFile, "M.SST", "menu"),
                            Entry(kOpAddOrReplace, DocumentLibrary, "L.SSD", "lib", "A"),
                            Entry(kOpAddOrReplace, DocumentLibrary, "L.SSD", "lib"),
                            Entry(kOpDelete, CommonLibrary, "C.SSV", "gone"), Entry(kOpUnset, OtherFile, "F.CSV")};
  const std::string text = "comment";
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, &text), 0);
  SBNdtAry back;
  std::string description;
  ASSERT_EQ(LoadDiffDirectory(Diff(), back, &description), 0);
  ASSERT_EQ(back.size(), changes.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].op, changes[i].op);
    EXPECT_EQ(back[i].type, changes[i].type);
    EXPECT_EQ(back[i].name, changes[i].name);
    EXPECT_EQ(back[i].title, changes[i].title);
    EXPECT_EQ(back[i].member, changes[i].member);
  }
  EXPECT_EQ(description, "comment");
  EXPECT_TRUE(CheckDiffFile(Diff(), &back, &description).ok());
}

TEST_F(DiffFileTest, RefusalsLeaveNoPartialFileAndKeepTheEarlierOne) {
  build_.File("A.KKK", std::string(70000, 'a')).Library("L.SSD", "lib", {{"D", "", std::string(50000, 'd')}});
  WriteFile(Diff(), "earlier diff");
  // An empty change list is refused, as are a missing file among good ones and a missing member.
  // Each refusal must leave the earlier bytes in place.
  EXPECT_EQ(WriteDiffFile(Diff(), Menu(), {}, nullptr), -1);
  EXPECT_EQ(WriteDiffFile(Diff(), Menu(), {Entry(0, OtherFile, "A.KKK"), Entry(0, OtherFile, "MISSING")}, nullptr), -1);
  EXPECT_EQ(WriteDiffFile(Diff(), Menu(), {Entry(0, DocumentLibrary, "L.SSD", "lib", "NOPE")}, nullptr), -1);
  EXPECT_EQ(ReadFile(Diff()), "earlier diff");
  EXPECT_EQ(Leftovers(), 0);

  // Without an earlier file, none is left either.
  std::filesystem::remove(Diff());
  EXPECT_EQ(WriteDiffFile(Diff(), Menu(), {Entry(0, OtherFile, "MISSING")}, nullptr), -1);
  EXPECT_FALSE(Exists(Diff()));
  WriteFile(Diff(), "earlier diff");

  // A full disk, a short read or a failed flush, close or replace at every point of a real write.
  const SBNdtAry changes = {Entry(0, OtherFile, "A.KKK"), Entry(1, MenuFile, "X.SST"),
                            Entry(0, DocumentLibrary, "L.SSD", "lib", "D")};
  FaultPlatform faults(NativePlatform());
  ScopedHost host(&faults);
  faults.ResetCounts();
  // A fault-free run through the counting platform records the bytes a complete write produces and
  // how many writes and reads it takes. The probe has its own name and is removed, so the loop
  // starts from the earlier diff.
  ASSERT_EQ(WriteDiffFile(out_dir_ + "probe.kmd", Menu(), changes, nullptr), 0);
  const std::string complete = ReadFile(out_dir_ + "probe.kmd");
  std::filesystem::remove(out_dir_ + "probe.kmd");
  const int writes = faults.Count(FaultOp::kWrite);
  const int reads = faults.Count(FaultOp::kRead);
  EXPECT_GT(writes, 10);
  for (FaultOp op : {FaultOp::kWrite, FaultOp::kRead, FaultOp::kClose, FaultOp::kFlush, FaultOp::kReplace,
                     FaultOp::kCreate, FaultOp::kOpenRead, FaultOp::kSeek}) {
    // Writes and reads are failed at every counted occurrence, and the other operations at their
    // first six.
    const int total = op == FaultOp::kWrite ? writes : op == FaultOp::kRead ? reads : 6;
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE(std::string(FaultOpName(op)) + " #" + std::to_string(k));
      faults.FailNth(op, k);
      const int r = WriteDiffFile(Diff(), Menu(), changes, nullptr);
      // Fired stays false when the write finished before the nth call of op, so no later k can
      // fire either; the earlier diff is restored in case it was replaced.
      if (!faults.Fired()) {
        WriteFile(Diff(), "earlier diff");
        break;
      }
      // Either refused with the earlier file intact, or (a fault that does not matter, such as a
      // failed close of a source) the complete diff.
      ASSERT_EQ(ReadFile(Diff()), r == 0 ? complete : "earlier diff") << r;
      ASSERT_EQ(Leftovers(), 0);
      // A successful run replaced the diff, so the earlier content is put back for the next case.
      if (r == 0) WriteFile(Diff(), "earlier diff");
    }
  }
}

TEST_F(DiffFileTest, OpenRejectsOtherFilesAndFlagsCutDirectories) {
  SBNdtAry changes;
  std::string description;
  WriteFile(Diff(), MenuFileBytes("menu"));
  // A menu file's bytes are not a diff: OpenDiffFile reports -4, and LoadDiffDirectory reports -1,
  // the same as for a missing file.
  EXPECT_EQ(OpenDiffFile(Diff(), changes, description), -4);
  EXPECT_EQ(LoadDiffDirectory(Diff(), changes, &description), -1);
  EXPECT_EQ(LoadDiffDirectory(out_dir_ + "missing.kmd", changes, &description), -1);

  // Zero fields, an empty description and a two-byte entry count of zero give the smallest diff.
  const std::string header0 = std::string("\x71\x0B\x00\x00", 4) + U32(0) + U32(0) + U32(0) + std::string(48, '\0');
  WriteFile(Diff(), header0 + std::string("\x00\x00", 2));
  int fd = OpenDiffFile(Diff(), changes, description);
  ASSERT_GE(fd, 0);  // version 0 is accepted
  // FileErrorFlags is read after the open; zero means no bad data was flagged.
  EXPECT_EQ(FileErrorFlags, 0u);
  FileClose(fd);

  // A negative entry count, and a name string with a negative count.
  WriteFile(Diff(), header0 + std::string("\xFF\xFF", 2));
  fd = OpenDiffFile(Diff(), changes, description);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(FileErrorFlags & FERR_BADDATA);
  FileClose(fd);
  // Count 2, then op and type of zero, then a name count whose bytes 00 90 read as 0x9000, which
  // is negative as a signed 16-bit value. At most the entries read before the bad string survive.
  WriteFile(Diff(), header0 + std::string("\x02\x00", 2) + U32(0) + U32(0) + std::string("\x00\x90", 2) + "junk");
  fd = OpenDiffFile(Diff(), changes, description);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(FileErrorFlags & FERR_BADDATA);
  EXPECT_LE(changes.size(), 1u);
  FileClose(fd);
  // For the same bytes, the checker names the fault as a cut directory.
  EXPECT_EQ(CheckDiffFile(Diff(), &changes, &description).fault, DiffFault::kDirectoryCut);
}

TEST_F(DiffFileTest, CheckFindsBlocksThatDoNotFit) {
  build_.File("A.KKK", "abc").Library("L.SSD", "lib", {{"D", "s", "data"}});
  const SBNdtAry changes = {Entry(0, OtherFile, "A.KKK"), Entry(0, DocumentLibrary, "L.SSD", "lib", "D")};
  ASSERT_EQ(WriteDiffFile(Diff(), Menu(), changes, nullptr, nullptr, kPlain), 0);
  const std::string good = ReadFile(Diff());
  // first is the offset of the A.KKK block.
  const std::size_t first = 64 + DiffDirectorySize(changes);
  SBNdtAry back;
  std::string description;
  auto check = [&](const std::string& bytes) {
    WriteFile(Diff(), bytes);
    return CheckDiffFile(Diff(), &back, &description);
  };
  EXPECT_TRUE(check(good).ok());
  // One extra byte after the last block and one byte missing from it are reported as different
  // faults.
  EXPECT_EQ(check(good + "x").fault, DiffFault::kTrailingBytes);
  EXPECT_EQ(check(good.substr(0, good.size() - 1)).fault, DiffFault::kBlockPastEnd);
  std::string bad = good;
  // A length of 7 is below the 8 bytes that the flag and stamp need.
  bad.replace(first, 4, U32(7));  // a file block too short for its flag and stamp
  EXPECT_EQ(check(bad).fault, DiffFault::kFileBlockShort);
  bad = good;
  // The A.KKK block is a 4-byte length and 11 content bytes (3 data + 8). In the member's block,
  // the data length follows the length, the word and LStr("s"), each 4 bytes.
  const std::size_t second = first + 4 + 11;
  bad.replace(second + 4 + 4 + 4, 4, U32(3));  // data length one short of the block
  const DiffCheck c = check(bad);
  EXPECT_EQ(c.fault, DiffFault::kDocumentBlockBad);
  // entry is the zero-based index of the change where the fault was found.
  EXPECT_EQ(c.entry, 1);
  // The ops of a file are the format's three: a replacement turned deletion, or one carrying the
  // dialogs' excluded mark, is refused where it stands.
  for (std::uint32_t op : {1u, 0x1000u, 0x1001u, 2u}) {
    bad = good;
    // Offset 66 is the op of the first directory entry, just after the 64-byte header and the
    // 2-byte count.
    bad.replace(64 + 2, 4, U32(op));
    const DiffCheck flipped = check(bad);
    // Op 1 is a deletion, which conflicts with A.KKK's non-empty block. The values with 0x1000
    // set, and 2, are reported as unknown ops.
    EXPECT_EQ(flipped.fault, op == 1 ? DiffFault::kDeletionWithData : DiffFault::kUnknownOp) << op;
    EXPECT_EQ(flipped.entry, 0);
  }
}

TEST_F(DiffFileTest, TheExcludedMarkNeverReachesAFile) {
  build_.File("A.KKK", "abc");
  SBNdtAry changes = {Entry(0, OtherFile, "A.KKK")};
  // The mark is ORed onto a valid op, and the writer refuses it before creating any file.
  changes[0].op |= kOpExcluded;
  EXPECT_EQ(WriteDiffFile(Diff(), Menu(), changes, nullptr), -1);
  EXPECT_FALSE(Exists(Diff()));
  EXPECT_EQ(Leftovers(), 0);
}

TEST(SafeNames, OnlyPlainFileNamesPass) {
  // Accepted in both modes: plain names, a space, a two-byte character, a name close to the
  // blocked SBN patterns, and a device name when the second argument is false.
  for (const char* good : {"A.SST", "a b.csv", "\x95\x5c.SSD", "SBN2ab.cde", "CON.SST"}) {
    EXPECT_TRUE(IsSafeFileName(good, false)) << good;
  }
  // Rejected in both modes: empty and dot names, separators and drive prefixes, control
  // characters, a lone high byte, trailing dots or spaces, and the QUARVEL and six-character .tmp
  // names in either case.
  for (const char* bad : {"", ".", "..", "../x", "/etc/passwd", "a\\b", "C:x", "a\tb", "SBN0ab.cde",
                          "sbn1AB.CDE", "xxxxxx.tmp", "\x82", "A.TXT.", "A.TXT ", "QUARVEL.LCK.", "QUARVEL.JNL ",
                          "XXXXXX.TMP.", "A. ", "QUARVEL.HST", "quarvel.hs1"}) {
    EXPECT_FALSE(IsSafeFileName(bad, false)) << bad;
    EXPECT_FALSE(IsSafeFileName(bad, true)) << bad;
  }
  // With the second argument true, device names are refused with or without an extension and in
  // any case.
  for (const char* device : {"CON", "con.sst", "NUL.txt", "COM1", "lpt9.x", "AUX"}) {
    EXPECT_FALSE(IsSafeFileName(device, true)) << device;
  }
  // Only the exact device stem counts, so COM0 and CONSOLE pass.
  EXPECT_TRUE(IsSafeFileName("COM0.SST", true));
  EXPECT_TRUE(IsSafeFileName("CONSOLE.SST", true));
}

}  // namespace
}  // namespace quarvel
