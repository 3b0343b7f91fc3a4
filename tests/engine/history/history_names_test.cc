// The import history belongs to the menu directory it describes: its two files are the program's own,
// so no listing shows them, no analysis compares them and no diff carries or names them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/analysis/analysis.h"
#include "engine/diff/diff_check.h"
#include "engine/diff/diff_reader.h"
#include "engine/diff/diff_writer.h"
#include "engine/import/import.h"
#include "fileio/work_names.h"
#include "menufiles/listings.h"
#include "platform/dos_time.h"
#include "sample/menu_dir_builder.h"
#include "support/dir_snapshot.h"
#include "support/temp_dir.h"

namespace quarvel {
namespace {

const std::uint32_t T1 = MakeDosStamp(2021, 3, 4, 5, 6, 8);

SBNdt File(std::int32_t op, const std::string& name) { return {op, OtherFile, name, "", ""}; }

TEST(HistoryNames, AreWorkNamesInAnyCase) {
  for (const char* name : {"QUARVEL.HST", "quarvel.hst", "Quarvel.Hs1", "QUARVEL.HS1"}) {
    EXPECT_TRUE(IsWorkFileName(name)) << name;
  }
  for (const char* name : {"QUARVEL.HS2", "QUARVEL.HSX", "QUARVEL.HST.BAK", "XQUARVEL.HST"}) {
    EXPECT_FALSE(IsWorkFileName(name)) << name;
  }
}

TEST(HistoryNames, NoDiffNamesThem) {
  for (const char* name : {"QUARVEL.HST", "quarvel.hs1", "QUARVEL.HST.", "QUARVEL.HS1 "}) {
    EXPECT_FALSE(IsSafeFileName(name, false)) << name;
    EXPECT_FALSE(IsSafeFileName(name, true)) << name;
  }
  EXPECT_EQ(FirstUnsafeEntry({File(0, "A.CSV"), File(1, "quarvel.hst")}), 1);
  EXPECT_EQ(FirstUnsafeEntry({File(0, "QUARVEL.HS1"), File(0, "A.CSV")}), 0);
}

class HistoryNamesDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (MenuDirBuilder* b : {&old_b_, &cur_b_}) {
      b->Menu("MAIN.SST", "main", "", T1).Library("DOCS.SSD", "docs", {{"A", "a", "aaa"}}, T1).File("DATA.CSV", "d", T1);
    }
  }

  TempDir dir_;
  std::string old_ = dir_.Sub("old");
  std::string cur_ = dir_.Sub("cur");
  std::string diff_ = dir_.path() + "d.kmd";
  MenuDirBuilder old_b_{old_};
  MenuDirBuilder cur_b_{cur_};
};

// Two copies of a menu directory that differ only in their histories hold no change, by stamps and by
// content alike; and the listings of the creation dialog never show the history.
TEST_F(HistoryNamesDirTest, NeitherListedNorAnalysed) {
  cur_b_.File("QUARVEL.HST", "current history").File("quarvel.hs1", "older history");
  old_b_.File("QUARVEL.HST", "another history, longer");
  for (const bool content : {false, true}) {
    SBNdtAry changes;
    AnalyseOptions options;
    options.content = content;
    ASSERT_EQ(AnalyseMenuDirs(cur_, old_, changes, "*", options), 0);
    EXPECT_TRUE(changes.empty()) << changes.size() << " changes, the first " << changes[0].name;
  }
  std::vector<FoundFile> found;
  ASSERT_EQ(FindMenuDirFiles(cur_ + "*.*", &found), 0);
  for (const FoundFile& f : found) EXPECT_FALSE(IsWorkFileName(f.name)) << f.name;
  EXPECT_EQ(found.size(), 3u);
  ASSERT_EQ(FindMenuDirFilesAny(cur_, {"*.HST", "*.HS1", "*.CSV"}, &found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "DATA.CSV");
}

// The writer refuses to carry the history, and a diff that names it (made by hand from one that names
// another file) is refused by the check that every reader makes, and by the import before any change.
TEST_F(HistoryNamesDirTest, DiffNamingTheHistoryIsRefused) {
  cur_b_.File("QUARVEL.HST", "history").File("QUARVEL.HSX", "x");
  EXPECT_EQ(WriteDiffFile(diff_, cur_, {File(0, "DATA.CSV"), File(0, "QUARVEL.HST")}, nullptr), -1);
  EXPECT_FALSE(std::filesystem::exists(diff_));

  WriteOptions plain;
  plain.seal = false;
  ASSERT_EQ(WriteDiffFile(diff_, cur_, {File(0, "QUARVEL.HSX")}, nullptr, nullptr, plain), 0);
  const std::string bytes = ReadFile(diff_);
  for (const char* name : {"QUARVEL.HST", "QUARVEL.HS1"}) {
    std::string named = bytes;
    const std::size_t at = named.find("QUARVEL.HSX");
    ASSERT_NE(at, std::string::npos);
    named.replace(at, 11, name);
    WriteFile(diff_, named);
    SBNdtAry changes;
    std::string description;
    const DiffCheck check = CheckDiffFile(diff_, &changes, &description);
    EXPECT_EQ(check.fault, DiffFault::kUnsafeName) << name;
    EXPECT_EQ(check.entry, 0) << name;

    const DirSnapshot before = Snapshot(old_);
    SBNdtAry list;
    LoadDiffDirectory(diff_, list, nullptr);
    ImportReport report;
    EXPECT_EQ(ImportDiff(nullptr, diff_, old_, list, &report), -1) << name;
    EXPECT_FALSE(report.check.ok()) << name;
    EXPECT_EQ(Difference(before, Snapshot(old_)), "") << name;
  }
}

}  // namespace
}  // namespace quarvel
