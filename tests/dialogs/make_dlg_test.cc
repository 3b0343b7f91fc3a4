#include "dialogs/make_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>

#include "dialogs/kaiseki_dlg.h"
#include "dialogs/kaiseki_dlg_layout.h"
#include "dialogs/make_dlg_layout.h"
#include "dialogs/password_dlg.h"
#include "dialogs/password_dlg_layout.h"
#include "engine/diff/diff_reader.h"
#include "engine/diff/diff_writer.h"
#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "fileio/copy_progress.h"
#include "fileio/fileio.h"
#include "dialogs/read_failure_message.h"
#include "sample/menu_dir_builder.h"
#include "support/dialog_test_util.h"
#include "support/fault_platform.h"
#include "support/checked_diff.h"
#include "support/fake_dialog_services.h"
#include "support/settings_scope.h"
#include "support/temp_dir.h"
#include "engine/import/import_session.h"
#include "platform/dos_time.h"
#include "platform/user_folders.h"

namespace quarvel {
namespace {

using namespace make_dlg;

class MakeDlgTest : public ::testing::Test {
 protected:
  MakeDlgTest() {
    MenuDirBuilder(menu_)
        .Menu("SALES.SST", "Sales")
        .Menu("ORDERS.SST", "Orders")
        .Library("DOCS.SSD", "Documents", {{"QUOTE", "q", "qq"}, {"!NOTE", "n", "nn"}})
        .Library("ARCH.SSD", "Archive", {})
        .Menu("BAD.SST", "Broken")
        .Library("COMMON.SSV", "Shared", {})
        .File("DATA.CSV", "1,2")
        .File("README.TXT", "r")
        .File("data.ssv", "x")
        .File("OLD.SSM", "x")
        .File("A.B.SST", "x")
        .File("NOEXT", "x");
  }
  // Makes the user click a line, then forwards the list's notification.
  void Pick(int id, int index) {
    dlg_.controls().MutableList(id).Select(index);
    Notify(id);
  }
  void Notify(int id) {
    if (id == kMenus) dlg_.OnMenuSelChange();
    if (id == kLibraries) dlg_.OnLibrarySelChange();
    if (id == kCommons) dlg_.OnCommonSelChange();
    if (id == kCommands) dlg_.OnCommandSelChange();
  }
  void PickCommands(std::vector<int> lines) {
    ListControl& list = dlg_.controls().MutableList(kCommands);
    list.ClearSelection();
    for (int line : lines) list.SetSelected(line, true);
    dlg_.OnCommandSelChange();
  }
  const DialogControls& C() const { return dlg_.Controls(); }

  TempDir tmp_;
  std::string menu_ = tmp_.Sub("menu");
  MenuDirScope scope_{menu_};
  FakeDialogServices ui_;
  TSabunMakeDlg dlg_{ui_};
};

TEST_F(MakeDlgTest, StartUpFillsEveryListAndHidesThePlaceholders) {
  dlg_.OnInitDialog();
  EXPECT_EQ(C().Text(kMenuDir), menu_);
  EXPECT_EQ(C().Text(kDiffPath), "");
  EXPECT_EQ(C().Text(kComment), "");
  EXPECT_EQ(C().Text(kMask), "*.*");
  EXPECT_EQ(C().Text(kDescription), "");
  EXPECT_FALSE(C().Enabled(kRemove));
  // Sorted by the bytes of the text; the menu list's first line is selected.
  EXPECT_EQ(C().List(kMenus).Texts(), (std::vector<std::string>{"Broken", "Orders", "Sales"}));
  EXPECT_EQ(C().List(kMenus).CurSel(), 0);
  EXPECT_EQ(C().List(kLibraries).Texts(), (std::vector<std::string>{"Archive", "Documents"}));
  EXPECT_EQ(C().List(kCommons).Texts(), (std::vector<std::string>{"Shared"}));
  EXPECT_EQ(C().List(kCommons).CurSel(), -1);
  // The stem shown matches the visible menu list, not the library chosen behind it.
  EXPECT_EQ(C().Text(kStem), "BAD");
  EXPECT_EQ(ui_.waitDepth, 0);
  EXPECT_GT(ui_.waitCalls, 0);
}

TEST_F(MakeDlgTest, EachTabShowsItsControlsAnd903FollowsTheVisibleList) {
  dlg_.OnInitDialog();
  struct Row {
    int tab;
    bool stem, menus, libs, docs, commons, others, mask;
    std::string stemText;
  };
  // The common list has no selection, so 903 is empty there; the library tab runs the library choice.
  const Row rows[] = {
      {TSabunMakeDlg::kTabLibraries, true, false, true, true, false, false, false, "ARCH"},
      {TSabunMakeDlg::kTabCommons, true, false, false, false, true, false, false, ""},
      {TSabunMakeDlg::kTabOthers, false, false, false, false, false, true, true, ""},
      {TSabunMakeDlg::kTabMenus, true, true, false, false, false, false, false, "BAD"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tab);
    dlg_.OnTabChanged(r.tab);
    EXPECT_EQ(dlg_.CurrentTab(), r.tab);
    EXPECT_EQ(C().Visible(kStem), r.stem);
    EXPECT_EQ(C().Visible(kStemLabel), r.stem);
    EXPECT_EQ(C().Visible(kMenus), r.menus);
    EXPECT_EQ(C().Visible(kLibraries), r.libs);
    EXPECT_EQ(C().Visible(kDocuments), r.docs);
    EXPECT_EQ(C().Visible(kCommons), r.commons);
    EXPECT_EQ(C().Visible(kOthers), r.others);
    EXPECT_EQ(C().Visible(kMask), r.mask);
    EXPECT_EQ(C().Visible(kSearch), r.mask);
    EXPECT_TRUE(C().Visible(kCommands));
    EXPECT_TRUE(C().Visible(kAdd));
    if (r.stem) {
      EXPECT_EQ(C().Text(kStem), r.stemText);
    }
  }
  dlg_.OnTabChanged(TSabunMakeDlg::kTabCommons);
  Pick(kCommons, 0);
  EXPECT_EQ(C().Text(kStem), "COMMON");
  dlg_.OnTabChanged(TSabunMakeDlg::kTabMenus);
  Pick(kMenus, 2);
  EXPECT_EQ(C().Text(kStem), "SALES");
}

TEST_F(MakeDlgTest, AddingTheSameMenuTwiceGivesTwoCommandsThatOneRemoveTakesBoth) {
  dlg_.OnInitDialog();
  Pick(kMenus, 2);  // Sales
  dlg_.OnAdd();
  dlg_.OnAdd();
  ASSERT_EQ(dlg_.Commands().size(), 2u);
  for (const SBNdt& c : dlg_.Commands()) {
    EXPECT_EQ(c.op, kOpAddOrReplace);
    EXPECT_EQ(c.type, MenuFile);
    EXPECT_EQ(c.name, "SALES.SST");
    EXPECT_EQ(c.title, "Sales");
  }
  std::string line = kAddPrefix + kMenuLabel + "Sales";
  EXPECT_EQ(C().List(kCommands).Texts(), (std::vector<std::string>{line, line}));
  Pick(kMenus, 1);  // Orders, kept after the removal
  dlg_.OnAdd();
  int orders = LineOf(C().List(kCommands), kAddPrefix + kMenuLabel + "Orders");
  ASSERT_GE(orders, 0);
  std::vector<int> sales;
  for (int i = 0; i < C().List(kCommands).Count(); ++i) {
    if (i != orders) sales.push_back(i);
  }
  PickCommands(sales);
  EXPECT_TRUE(C().Enabled(kRemove));
  dlg_.OnRemove();
  ASSERT_EQ(dlg_.Commands().size(), 1u);
  EXPECT_EQ(dlg_.Commands()[0].name, "ORDERS.SST");
  EXPECT_EQ(C().List(kCommands).Texts(), (std::vector<std::string>{kAddPrefix + kMenuLabel + "Orders"}));
  EXPECT_EQ(C().List(kCommands).Item(0).data, 0u);
  EXPECT_FALSE(C().Enabled(kRemove));
  dlg_.OnRemove();  // nothing selected: nothing happens
  EXPECT_EQ(dlg_.Commands().size(), 1u);
}

TEST_F(MakeDlgTest, AllDocumentsStandsForTheWholeLibraryAndADocumentForItself) {
  dlg_.OnInitDialog();
  dlg_.OnTabChanged(TSabunMakeDlg::kTabLibraries);
  Pick(kLibraries, 1);  // Documents
  EXPECT_EQ(C().Text(kStem), "DOCS");
  const ListControl& docs = C().List(kDocuments);
  // "*全て" leads even a name that sorts before "*" by its bytes.
  EXPECT_EQ(docs.Texts(), (std::vector<std::string>{kAllDocs, "!NOTE", "QUOTE"}));
  EXPECT_EQ(docs.Item(0).data, 0xFFFFu);
  EXPECT_EQ(docs.CurSel(), 0);
  dlg_.OnAdd();
  ASSERT_EQ(dlg_.Commands().size(), 1u);
  EXPECT_EQ(dlg_.Commands()[0].name, "DOCS.SSD");
  EXPECT_EQ(dlg_.Commands()[0].title, "Documents");
  EXPECT_EQ(dlg_.Commands()[0].member, "");
  EXPECT_EQ(C().List(kCommands).Texts(), (std::vector<std::string>{kAddPrefix + kLibLabel + "Documents"}));
  PickCommands({0});
  std::vector<std::string> lines = Lines(C().Text(kDescription));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kCmdAdd);
  EXPECT_EQ(lines[1], kTypeLib);
  EXPECT_EQ(lines[2], "\xCC\xA7\xB2\xD9\x96\xBC\x81\x46" "DOCS.SSD");  // ﾌｧｲﾙ名：
  EXPECT_EQ(lines[3], "\x8F\x91\x97\xDE\xD7\xB2\xCC\xDE\xD7\xD8\x96\xBC\x81\x46" "Documents");  // 書類ﾗｲﾌﾞﾗﾘ名：

  dlg_.controls().MutableList(kDocuments).Select(2);  // QUOTE
  dlg_.OnAdd();
  ASSERT_EQ(dlg_.Commands().size(), 2u);
  EXPECT_EQ(dlg_.Commands()[1].member, "QUOTE");
  EXPECT_GE(LineOf(C().List(kCommands), kAddPrefix + kDocLabel + "QUOTE"), 0);
}

TEST_F(MakeDlgTest, DescriptionShowsOnlyForExactlyOneSelectedCommand) {
  dlg_.OnInitDialog();
  dlg_.OnAdd();  // BAD.SST
  dlg_.OnTabChanged(TSabunMakeDlg::kTabOthers);
  dlg_.OnAdd();  // the first other file
  PickCommands({0});
  EXPECT_TRUE(C().Enabled(kRemove));
  EXPECT_EQ(Lines(C().Text(kDescription))[0], kCmdAdd);
  PickCommands({0, 1});
  EXPECT_EQ(C().Text(kDescription), "");
  EXPECT_TRUE(C().Enabled(kRemove));
  PickCommands({});
  EXPECT_EQ(C().Text(kDescription), "");
  EXPECT_FALSE(C().Enabled(kRemove));
}

TEST_F(MakeDlgTest, OtherFilesLeaveOutTheProductsOwnExtensionsWhateverTheirCase) {
  dlg_.OnInitDialog();
  dlg_.OnTabChanged(TSabunMakeDlg::kTabOthers);
  EXPECT_EQ(C().List(kOthers).Texts(), (std::vector<std::string>{"A.B.SST", "DATA.CSV", "NOEXT", "README.TXT"}));
  EXPECT_EQ(C().List(kOthers).CurSel(), 0);
  dlg_.controls().SetText(kMask, "*.TXT");
  dlg_.OnSearch();
  EXPECT_EQ(C().List(kOthers).Texts(), (std::vector<std::string>{"README.TXT"}));
  dlg_.OnAdd();
  ASSERT_EQ(dlg_.Commands().size(), 1u);
  EXPECT_EQ(dlg_.Commands()[0].type, OtherFile);
  EXPECT_EQ(dlg_.Commands()[0].name, "README.TXT");
  EXPECT_EQ(dlg_.Commands()[0].title, "");
  EXPECT_EQ(C().List(kCommands).Texts(), (std::vector<std::string>{kAddPrefix + kFileLabel + "README.TXT"}));
  dlg_.controls().SetText(kMask, "");
  dlg_.OnSearch();
  EXPECT_EQ(C().List(kOthers).Count(), 0);
  dlg_.OnAdd();  // nothing selected: nothing added
  EXPECT_EQ(dlg_.Commands().size(), 1u);
}

TEST_F(MakeDlgTest, ADiffWithDeletionsShowsThemAndReplacesTheCommandList) {
  std::string diff = tmp_.path() + "old.kmd";
  SBNdtAry written = {{kOpDelete, MenuFile, "GONE.SST", "Gone", ""},
                      {kOpDelete, DocumentLibrary, "DOCS.SSD", "Documents", "OLDDOC"}};
  std::string comment = "cleanup";
  ASSERT_EQ(WriteDiffFile(diff, menu_, written, &comment), 0);
  dlg_.OnInitDialog();
  dlg_.OnAdd();  // replaced by the read
  ui_.fileAnswers.push_back(diff);
  dlg_.OnReadDiff();
  ASSERT_EQ(ui_.fileRequests.size(), 1u);
  const FileDialogRequest& r = ui_.fileRequests[0];
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.filter,
            "Velmo\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9 (*.KMD)|*.kmd|"
            "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9 (*.*)|*.*|");
  EXPECT_EQ(r.defaultExtension, "KMD");
  EXPECT_TRUE(r.hideReadOnly);
  EXPECT_EQ(C().Text(kDiffPath), diff);
  EXPECT_EQ(C().Text(kComment), "cleanup");
  ASSERT_EQ(dlg_.Commands().size(), 2u);
  // In byte order: "書類：" (0x8F) before "ﾒﾆｭｰ：" (0xD2).
  EXPECT_EQ(C().List(kCommands).Texts(), (std::vector<std::string>{kDeletePrefix + kDocLabel + "OLDDOC",
                                                                    kDeletePrefix + kMenuLabel + "Gone"}));
  PickCommands({0});
  EXPECT_EQ(Lines(C().Text(kDescription))[0], kCmdDelete);
  EXPECT_EQ(Lines(C().Text(kDescription)).back(), "\x8F\x91\x97\xDE\x96\xBC\x81\x46" "OLDDOC");  // 書類名：
}

TEST_F(MakeDlgTest, AnUnreadableDiffKeepsTheListAndSaysWhy) {
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  dlg_.controls().SetText(kComment, "mine");
  std::string bogus = tmp_.path() + "bogus.kmd";
  WriteFile(bogus, "not a diff");
  ui_.fileAnswers.push_back(bogus);
  dlg_.OnReadDiff();
  EXPECT_EQ(C().Text(kDiffPath), bogus);
  EXPECT_EQ(C().Text(kComment), "mine");
  EXPECT_EQ(dlg_.Commands().size(), 1u);
  EXPECT_EQ(C().List(kCommands).Count(), 1);
  // 差分ﾌｧｲﾙを読み込めません。\nPATH\n差分ﾌｧｲﾙではありません(…
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text.rfind("\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
                                       "\x82\xF1\x81\x42\n" + bogus + "\n\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9\x82\xC5\x82\xCD", 0),
            0u) << ui_.messages[0].text;
  ui_.messages.clear();
  // The next dialog offers the name read last, in its folder.
  dlg_.OnReadDiff();
  EXPECT_EQ(ui_.fileRequests.back().initialName, "bogus.kmd");
  EXPECT_EQ(ui_.fileRequests.back().initialDir, tmp_.path());
}

TEST_F(MakeDlgTest, CancelledDialogsChangeNothing) {
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  SBNdtAry before = dlg_.Commands();
  dlg_.OnReadDiff();  // open cancelled
  dlg_.OnWrite();     // save cancelled: the dialog stays open
  dlg_.OnBrowse();    // browse cancelled
  dlg_.OnAnalyse();   // analysis cancelled
  EXPECT_EQ(dlg_.Commands().size(), before.size());
  EXPECT_EQ(C().List(kCommands).Count(), 1);
  EXPECT_EQ(C().Text(kDiffPath), "");
  EXPECT_EQ(C().Text(kMenuDir), menu_);
  EXPECT_EQ(Env().GL_sys_dir, menu_);
  EXPECT_TRUE(ui_.ended.empty());
  EXPECT_EQ(dlg_.Result(), 0);
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_EQ(ui_.browseCaptions.size(), 1u);
  EXPECT_EQ(ui_.browseCaptions[0], kMenuDirCaption);
  EXPECT_EQ(ui_.browseStarts[0], menu_);
  dlg_.OnCancel();
  EXPECT_EQ(ui_.ended, (std::vector<std::pair<int, int>>{{kResource, kIdCancel}}));
}

TEST_F(MakeDlgTest, WritingReportsTheResultWithTheApplicationsTitle) {
  dlg_.OnInitDialog();
  std::string out = tmp_.path() + "out.kmd";
  // An empty command list is refused by the writer: the error shows and the dialog stays open.
  ui_.fileAnswers.push_back(out);
  dlg_.OnWrite();
  ASSERT_EQ(ui_.messages.size(), 1u);
  // 差分作成エラー\n書き出す項目がありません。
  EXPECT_EQ(ui_.messages[0].text, "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x83G\x83\x89\x81[\n"
                                  "\x8F\x91\x82\xAB\x8F\x6F\x82\xB7\x8D\x80\x96\xDA\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42");
  EXPECT_EQ(ui_.messages[0].caption, ui_.title);
  EXPECT_TRUE(ui_.ended.empty());
  const FileDialogRequest& r = ui_.fileRequests[0];
  EXPECT_EQ(r.initialDir, DocumentsDir());  // nothing read or written yet in this run
  EXPECT_FALSE(r.initialDir.empty());
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.promptOverwrite);
  EXPECT_TRUE(r.keepCurrentDir);
  EXPECT_TRUE(r.hideReadOnly);

  dlg_.OnAdd();  // BAD.SST
  dlg_.controls().SetText(kComment, "first update");
  ui_.fileAnswers.push_back(out);
  dlg_.OnWrite();
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1].text,
            "\x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
            "\x81\x42\n" + out);  // 差分ファイルが作成されました。 and where
  EXPECT_EQ(ui_.messages[1].caption, ui_.title);
  EXPECT_EQ(ui_.ended, (std::vector<std::pair<int, int>>{{kResource, kIdOk}}));
  SBNdtAry read;
  std::string comment;
  ASSERT_EQ(LoadDiffDirectory(out, read, &comment), 0);
  EXPECT_EQ(comment, "first update");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "BAD.SST");
}

TEST_F(MakeDlgTest, TheDescriptionIsKeptTo47BytesAsTypedAndAFailedWriteNamesItsEntry) {
  dlg_.OnInitDialog();
  EXPECT_EQ(C().ByteLimit(kComment), 47u);
  // 46 letters and a kanji: the kanji's second byte would be the 48th, so it goes whole.
  const std::string typed = std::string(46, 'a') + "\x8D\xB7";
  EXPECT_EQ(C().Fitted(kComment, typed), std::string(46, 'a'));
  EXPECT_EQ(C().Fitted(kComment, std::string(45, 'a') + "\x8D\xB7"), std::string(45, 'a') + "\x8D\xB7");
  EXPECT_EQ(C().Fitted(kCommands, typed), typed);  // no limit elsewhere
  // As the user types: at the end what does not fit is cut; inside, the change is refused.
  using Fit = DialogControls::EditFit;
  std::string kept;
  EXPECT_EQ(C().FitEdit(kComment, std::string(47, 'a'), false, &kept), Fit::kFits);
  EXPECT_EQ(C().FitEdit(kComment, typed, true, &kept), Fit::kCut);
  EXPECT_EQ(kept, std::string(46, 'a'));
  EXPECT_EQ(C().FitEdit(kComment, "b" + typed, false, &kept), Fit::kRefused);
  EXPECT_EQ(C().FitEdit(kCommands, typed + typed, false, &kept), Fit::kFits);

  // A source that vanished before the write: the entry is named beneath the error.
  dlg_.OnAdd();  // BAD.SST
  std::remove((menu_ + "BAD.SST").c_str());
  ui_.fileAnswers.push_back(tmp_.path() + "out.kmd");
  dlg_.OnWrite();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].text.find("\n\x8D\x80\x96\xDA: BAD.SST"), std::string::npos) << ui_.messages[0].text;  // 項目: BAD.SST
  EXPECT_FALSE(Exists(tmp_.path() + "out.kmd"));
}

TEST_F(MakeDlgTest, AWriteStoppedByTheUserLeavesNoFileAndTheListAsItWas) {
  dlg_.OnInitDialog();
  dlg_.OnAdd();  // BAD.SST
  const std::string out = tmp_.path() + "out.kmd";
  ui_.fileAnswers.push_back(out);
  // The progress window's キャンセル during the first chunk.
  SetCopyProgress([](std::uint64_t) { RequestCopyStop(true); });
  dlg_.OnWrite();
  SetCopyProgress(nullptr);
  EXPECT_EQ(ui_.copyStoppable, (std::vector<bool>{true}));
  ASSERT_EQ(ui_.messages.size(), 1u);
  // 差分作成を中止しました。…
  EXPECT_EQ(ui_.messages[0].text.rfind("\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x82\xF0\x92\x86\x8E\x7E", 0), 0u);
  EXPECT_FALSE(Exists(out));
  std::vector<FoundFile> left;
  ASSERT_EQ(Host().FindFiles(tmp_.path() + "*", &left), 0);
  for (const FoundFile& f : left) EXPECT_NE(f.name.rfind("KMDW", 0), 0u) << f.name;  // no work file
  EXPECT_EQ(dlg_.Commands().size(), 1u);
  EXPECT_TRUE(ui_.ended.empty());
  EXPECT_FALSE(CopyStopRequested());  // the next work starts afresh
}

TEST_F(MakeDlgTest, TheCopyAnnouncedBeforeWritingIsWhatTheWriterCopies) {
  // Whole files, a whole library and one document go in; a deletion carries no bytes.
  const std::string in = tmp_.path() + "in.kmd";
  SBNdtAry changes = {{kOpAddOrReplace, MenuFile, "SALES.SST", "Sales", ""},
                      {kOpAddOrReplace, DocumentLibrary, "DOCS.SSD", "Documents", ""},
                      {kOpAddOrReplace, DocumentLibrary, "DOCS.SSD", "Documents", "QUOTE"},
                      {kOpAddOrReplace, OtherFile, "DATA.CSV", "", ""},
                      {kOpDelete, OtherFile, "README.TXT", "", ""}};
  std::string comment;
  ASSERT_EQ(WriteDiffFile(in, menu_, changes, &comment), 0);
  dlg_.OnInitDialog();
  ui_.fileAnswers.push_back(in);
  dlg_.OnReadDiff();
  ASSERT_EQ(dlg_.Commands().size(), changes.size());

  std::uint64_t copied = 0;
  SetCopyProgress([&](std::uint64_t bytes) { copied += bytes; });
  ui_.fileAnswers.push_back(tmp_.path() + "out.kmd");
  dlg_.OnWrite();
  SetCopyProgress(nullptr);
  ASSERT_EQ(ui_.ended, (std::vector<std::pair<int, int>>{{kResource, kIdOk}}));
  ASSERT_EQ(ui_.copyTotals.size(), 1u);
  EXPECT_GT(copied, 0u);
  EXPECT_EQ(ui_.copyTotals[0], copied);
  EXPECT_EQ(ui_.copyDepth, 0);  // over before the message
}

TEST_F(MakeDlgTest, ChoosingAnotherMenuDirectoryRefillsTheListsAndKeepsTheCommands) {
  std::string other = tmp_.Sub("other");
  MenuDirBuilder(other).Menu("NEW.SST", "Fresh");
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  ui_.browseAnswers.push_back(other);
  dlg_.OnBrowse();
  EXPECT_EQ(C().Text(kMenuDir), other);
  EXPECT_EQ(Env().GL_sys_dir, other);
  EXPECT_EQ(C().List(kMenus).Texts(), (std::vector<std::string>{"Fresh"}));
  EXPECT_EQ(C().List(kLibraries).Count(), 0);
  EXPECT_EQ(C().List(kCommons).Count(), 0);
  EXPECT_EQ(C().Text(kStem), "NEW");
  EXPECT_EQ(dlg_.Commands().size(), 1u);
  // Without libraries the library tab adds nothing.
  dlg_.OnTabChanged(TSabunMakeDlg::kTabLibraries);
  EXPECT_EQ(C().Text(kStem), "");
  dlg_.OnAdd();
  EXPECT_EQ(dlg_.Commands().size(), 1u);
}

// Empty lists of a directory that cannot be read look like a real, empty menu directory: one message
// names it and the cause, for the whole refill and for each search of the other files.
TEST_F(MakeDlgTest, AMenuDirectoryThatCannotBeListedIsNamedOnceNotShownAsEmpty) {
  FaultPlatform faults(NativePlatform());
  ScopedHost host(&faults);
  faults.FailListingsOf(menu_, kPlatformDenied);
  dlg_.OnInitDialog();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, ReadFailureMessage({menu_, kPlatformDenied}));
  EXPECT_EQ(C().List(kMenus).Count(), 0);
  dlg_.OnSearch();
  EXPECT_EQ(ui_.messages.size(), 2u);
  faults.FailListingsOf("", 0);
  dlg_.OnSearch();
  EXPECT_EQ(ui_.messages.size(), 2u);
  EXPECT_GT(C().List(kOthers).Count(), 0);
  const std::string gone = tmp_.path() + "gone" + kDirSep;
  ui_.browseAnswers.push_back(gone);
  dlg_.OnBrowse();
  ASSERT_EQ(ui_.messages.size(), 3u);
  EXPECT_EQ(ui_.messages[2].text, ReadFailureMessage({gone, kPlatformNotFound}));
}

TEST_F(MakeDlgTest, AnAnalysisThatRunsReplacesTheCommandList) {
  std::string old = tmp_.Sub("old");
  MenuDirBuilder(old).Menu("SALES.SST", "Sales");
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  PickCommands({0});
  ui_.analysis = [&](TSabunKaisekiDlg& analysis) {
    analysis.OnInitDialog();
    EXPECT_EQ(analysis.Controls().Text(kaiseki_dlg::kOldDir), menu_);
    analysis.controls().SetText(kaiseki_dlg::kOldDir, old);
    analysis.controls().SetText(kaiseki_dlg::kExtensions, "");
    analysis.OnRun();
    return analysis.Result();
  };
  dlg_.OnAnalyse();
  // Everything of the product's own kinds but SALES.SST is new against the old copy.
  std::vector<std::string> names;
  for (const SBNdt& c : dlg_.Commands()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.B.SST", "BAD.SST", "ORDERS.SST", "ARCH.SSD", "DOCS.SSD",
                                             "COMMON.SSV", "DATA.SSV"}));
  EXPECT_EQ(C().List(kCommands).Count(), 7);
  EXPECT_EQ(C().Text(kDescription), "");
  EXPECT_FALSE(C().Enabled(kRemove));
}

// No current menu directory: nothing is listed (never the working directory's files), the field says
// what to do, and every step that would read the directory asks for one first.
TEST_F(MakeDlgTest, WithoutAMenuDirectoryNothingIsListedAndEveryStepAsksForOne) {
  const std::string kChoose =
      "\xD2\xC6\xAD\xB0\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2";
  Env().GL_sys_dir = "";
  dlg_.OnInitDialog();
  EXPECT_EQ(C().Text(kMenuDir), kChoose);
  for (const int id : {kMenus, kLibraries, kDocuments, kCommons, kOthers}) EXPECT_EQ(C().List(id).Count(), 0) << id;
  EXPECT_TRUE(ui_.messages.empty());
  dlg_.OnAdd();
  EXPECT_TRUE(dlg_.Commands().empty());
  int analyses = 0;
  ui_.analysis = [&](TSabunKaisekiDlg&) { return ++analyses, kIdCancel; };
  dlg_.OnAnalyse();
  dlg_.OnTabChanged(TSabunMakeDlg::kTabOthers);
  dlg_.OnSearch();
  dlg_.OnWrite();
  EXPECT_EQ(analyses, 0);
  EXPECT_TRUE(ui_.fileRequests.empty());
  ASSERT_EQ(ui_.messages.size(), 3u);
  for (const auto& m : ui_.messages) EXPECT_EQ(m.text, kChoose);
  EXPECT_EQ(C().List(kOthers).Count(), 0);

  // 参照 starts nowhere in particular and fills the lists of the directory chosen.
  ui_.browseAnswers.push_back(menu_);
  dlg_.OnBrowse();
  EXPECT_EQ(ui_.browseStarts.back(), "");
  EXPECT_EQ(C().Text(kMenuDir), menu_);
  EXPECT_EQ(C().List(kMenus).Count(), 3);
}

// A diff written after an analysis carries the analysis's bases, byte for byte as kmd analyse -o
// writes it; an entry added by hand afterwards has none. Its import finds a local edit.
TEST_F(MakeDlgTest, ADiffWrittenAfterAnAnalysisCarriesItsBases) {
  const std::string old = tmp_.Sub("old");
  const std::uint32_t lastYear = MakeDosStamp(2025, 4, 1, 9, 0, 0);
  MenuDirBuilder(old).Menu("SALES.SST", "Sales", "old sales", lastYear).Menu("ORDERS.SST", "Orders", "", lastYear);
  const std::string comment = "update";
  dlg_.OnInitDialog();
  ui_.analysis = [&](TSabunKaisekiDlg& analysis) {
    analysis.OnInitDialog();
    analysis.controls().SetText(kaiseki_dlg::kOldDir, old);
    analysis.OnRun();
    return analysis.Result();
  };
  dlg_.OnAnalyse();
  ASSERT_FALSE(dlg_.Commands().empty());
  const SBNdtAry analysed = dlg_.Commands();
  dlg_.controls().SetText(kComment, comment);
  const std::string gui = tmp_.path() + "gui.kmd", engine = tmp_.path() + "engine.kmd";
  ui_.fileAnswers.push_back(gui);
  dlg_.OnWrite();
  ASSERT_EQ(ui_.ended.back(), std::make_pair(kResource, kIdOk));
  std::string described = comment;
  ASSERT_EQ(WriteDiffFile(engine, menu_, analysed, &described, nullptr, WriteOptions(true, old)), 0);
  EXPECT_EQ(ReadFile(gui), ReadFile(engine));
#ifndef _WIN32
  // The same two directories and description through kmd itself.
  const std::string kmd = tmp_.path() + "kmd.kmd";
  const std::string command = std::string("'") + QUARVEL_KMD + "' analyse '" + old + "' '" + menu_ + "' --ext '*' --comment '" +
                              comment + "' -o '" + kmd + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadFile(gui), ReadFile(kmd));
#endif

  // A target where SALES.SST was edited since the old copy: the import plan stops at the conflict.
  const std::string target = tmp_.Sub("target");
  MenuDirBuilder(target).Menu("SALES.SST", "Sales", "edited at the branch").Menu("ORDERS.SST", "Orders");
  ImportSession session(gui);
  ASSERT_TRUE(session.Open().ok());
  ImportPlan plan;
  ImportCheck why;
  EXPECT_NE(session.Plan(target, false, &plan, &why), 0);
  EXPECT_EQ(why.refusal, ImportRefusal::kConflicts);

  // Added by hand after the analysis: written without a base, as kmd create writes it.
  TSabunMakeDlg again(ui_);
  again.OnInitDialog();
  again.OnAnalyse();
  again.OnAdd();  // the first menu line, by hand
  again.controls().SetText(kComment, comment);
  SBNdtAry list = again.Commands();
  ui_.fileAnswers.push_back(gui);
  again.OnWrite();
  std::vector<bool> based(list.size(), true);
  based.back() = false;
  ASSERT_EQ(WriteDiffFile(engine, menu_, list, &described, nullptr, WriteOptions(true, old, based)), 0);
  const std::string guiBytes = ReadFile(gui);
  EXPECT_EQ(guiBytes, ReadFile(engine));
  ASSERT_EQ(WriteDiffFile(engine, menu_, list, &described, nullptr, WriteOptions(true, old)), 0);
  EXPECT_NE(guiBytes, ReadFile(engine));
}

TEST_F(MakeDlgTest, HelpOpensContext500) {
  dlg_.OnHelp();
  EXPECT_EQ(ui_.helpContexts, (std::vector<int>{kHelpCreate}));
}

// Writes with a key named by the settings file. Apart from MakeDlgTest because the settings file is
// one per machine on Windows: these run where nothing else reads it at the same time.
class MakeDlgSigningTest : public MakeDlgTest {
 protected:
  // Cheap scrypt (N = 1024, 1 MiB): an encrypted key opens at once; minisign's own limits take 1 GiB.
  static constexpr MinisignKdfLimits kCheapLimits{32768, 16777216};

  // A new key pair, written to `path` encrypted with `password` (UTF-8), or not with nullptr.
  MinisignSecretKey WriteKey(const std::string& path, const std::string* password) {
    MinisignSecretKey key;
    EXPECT_TRUE(MakeMinisignKeyPair(&key));
    std::string text;
    EXPECT_TRUE(WriteMinisignSecretKey(key, password, kCheapLimits, kDefaultSecretKeyComment, &text));
    WriteFile(path, text);
    return key;
  }
  static std::string SettingsNaming(const std::string& keyPath) { return "[Tovlin]\nGL_sign_key=" + keyPath + "\n"; }

  // Adds the selected menu of a fresh dialog and writes it to `out`.
  void WriteWith(TSabunMakeDlg& dlg, const std::string& out) {
    dlg.OnInitDialog();
    dlg.OnAdd();  // BAD.SST
    ui_.fileAnswers.push_back(out);
    dlg.OnWrite();
  }

  const std::string kDone =
      "\x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
      "\x81\x42";                                  // 差分ファイルが作成されました。
  const std::string kSignedBy = "\x8F\x90\x96\xBC: ";  // 署名:
  const std::string kKeyWord = " (\x8C\xAE ";           // (鍵
};

TEST_F(MakeDlgSigningTest, TheKeyOfTheSettingsSignsTheDiffAndTheMessageNamesTheSigner) {
  const std::string keyPath = tmp_.path() + "release.key";
  const MinisignSecretKey key = WriteKey(keyPath, nullptr);
  {
    // Without a key in the settings nothing is signed, and the message is as it was.
    SettingsScope settings("[Tovlin]\n");
    const std::string plain = tmp_.path() + "plain.kmd";
    TSabunMakeDlg dlg(ui_);
    WriteWith(dlg, plain);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, kDone + "\n" + plain);
    const CheckedDiff d = CheckDiff(plain);
    ASSERT_TRUE(d.check.ok());
    EXPECT_TRUE(d.seal.sealed);
    EXPECT_FALSE(d.seal.signedDiff);
  }
  SettingsScope settings(SettingsNaming(keyPath));
  const std::string out = tmp_.path() + "out.kmd";
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  WriteWith(dlg_, out);
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_EQ(ui_.passwordAsks, 0);  // an unencrypted key asks nothing
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1].text, kDone + "\n" + out + "\n" + kSignedBy + "release" + kKeyWord + KeyIdHex(key.id) + ")");
  EXPECT_EQ(ui_.ended.back(), std::make_pair(kResource, kIdOk));

  const CheckedDiff d = CheckDiff(out);
  ASSERT_TRUE(d.check.ok());
  ASSERT_TRUE(d.seal.signedDiff);
  EXPECT_EQ(d.seal.signature.keyId, key.id);
  EXPECT_EQ(d.seal.signature.publicKey, key.publicKey);
  // kmd's rules: the key file's name without its extension, channel main, the time as the sequence.
  EXPECT_EQ(d.seal.signer.publisher, "release");
  EXPECT_EQ(d.seal.signer.channel, "main");
  EXPECT_GE(d.seal.signer.time, before);
  EXPECT_LE(d.seal.signer.time, after);
  EXPECT_EQ(d.seal.signer.sequence, static_cast<std::uint64_t>(d.seal.signer.time));
  SBNdtAry read;
  std::string comment;
  ASSERT_EQ(LoadDiffDirectory(out, read, &comment), 0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "BAD.SST");
}

TEST_F(MakeDlgSigningTest, AKeyThatCannotBeUsedIsNamedAndNothingIsWritten) {
  const std::string notKey = tmp_.path() + "notes.txt";
  WriteFile(notKey, "untrusted comment: not a key\nhello\n");
  const std::string publicKey = tmp_.path() + "release.pub";
  {
    MinisignSecretKey key;
    ASSERT_TRUE(MakeMinisignKeyPair(&key));
    std::string text;
    ASSERT_TRUE(WriteMinisignPublicKey(PublicPart(key), DefaultPublicKeyComment(key.id), &text));
    WriteFile(publicKey, text);
  }
  struct Case {
    std::string key;
    std::string cause;
  };
  const Case cases[] = {
      // 署名鍵ﾌｧｲﾙを読み込めません。
      {tmp_.path() + "missing.key",
       "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
      // 署名鍵ﾌｧｲﾙが minisign の秘密鍵ではありません。
      {notKey, "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xAA minisign \x82\xCC\x94\xE9\x96\xA7\x8C\xAE\x82\xC5\x82\xCD"
               "\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
      {publicKey, "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xAA minisign \x82\xCC\x94\xE9\x96\xA7\x8C\xAE\x82\xC5\x82\xCD"
                  "\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
  };
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  const std::string out = tmp_.path() + "out.kmd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SettingsScope settings(SettingsNaming(c.key));
    ui_.messages.clear();
    ui_.fileAnswers.push_back(out);
    dlg_.OnWrite();
    ASSERT_EQ(ui_.messages.size(), 1u);
    // 差分作成エラー, the cause, and the file: 署名鍵: PATH
    EXPECT_EQ(ui_.messages[0].text, "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x83G\x83\x89\x81[\n" + c.cause +
                                        "\n\x8F\x90\x96\xBC\x8C\xAE: " + c.key);
    EXPECT_FALSE(Exists(out));
    EXPECT_EQ(ui_.passwordAsks, 0);
    EXPECT_EQ(dlg_.Result(), 0);  // the dialog stays, with its list
    EXPECT_EQ(dlg_.Commands().size(), 1u);
  }
  std::vector<FoundFile> left;
  ASSERT_EQ(Host().FindFiles(tmp_.path() + "*", &left), 0);
  for (const FoundFile& f : left) EXPECT_NE(f.name.rfind("KMDW", 0), 0u) << f.name;  // no work file
}

TEST_F(MakeDlgSigningTest, AnEncryptedKeyAsksItsPasswordAgainUntilItOpensOrTheUserCancels) {
  const std::string keyPath = tmp_.path() + "release.key";
  // 鍵の合言葉: in UTF-8 as minisign takes it, and in CP932 as the field holds it.
  const std::string password = "\xE9\x8D\xB5\xE3\x81\xAE\xE5\x90\x88\xE8\xA8\x80\xE8\x91\x89";
  const std::string typed = "\x8C\xAE\x82\xCC\x8D\x87\x8C\xBE\x97t";
  const MinisignSecretKey key = WriteKey(keyPath, &password);
  SettingsScope settings(SettingsNaming(keyPath));
  const std::string wrongNote = "\xCA\xDF\xBD\xDC\xB0\xC4\xDE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81\x42";  // ﾊﾟｽﾜｰﾄﾞが違います。

  // キャンセル at the first ask: nothing is written, nothing said, and the dialog stays.
  const std::string out = tmp_.path() + "out.kmd";
  ui_.password = [&](TPasswordDlg& p) {
    p.OnInitDialog();
    EXPECT_EQ(p.Controls().Text(password_dlg::kKeyFile), keyPath);
    EXPECT_EQ(p.Controls().Text(password_dlg::kNote), "");
    p.controls().SetText(password_dlg::kPasswordEdit, typed);
    p.OnCancel();
    return p.Result();
  };
  dlg_.OnInitDialog();
  dlg_.OnAdd();
  ui_.fileAnswers.push_back(out);
  dlg_.OnWrite();
  EXPECT_EQ(ui_.passwordAsks, 1);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_FALSE(Exists(out));
  EXPECT_EQ(dlg_.Result(), 0);

  // A wrong password, then the right one: the second ask says the first was wrong.
  std::vector<std::string> notes;
  std::vector<std::string> left;
  std::deque<std::string> answers = {"wrong", typed};
  ui_.password = [&](TPasswordDlg& p) {
    p.OnInitDialog();
    notes.push_back(p.Controls().Text(password_dlg::kNote));
    p.controls().SetText(password_dlg::kPasswordEdit, answers.front());
    answers.pop_front();
    p.OnOk();
    left.push_back(p.Controls().Text(password_dlg::kPasswordEdit));
    return p.Result();
  };
  ui_.fileAnswers.push_back(out);
  dlg_.OnWrite();
  EXPECT_EQ(ui_.passwordAsks, 3);
  EXPECT_EQ(notes, (std::vector<std::string>{"", wrongNote}));
  EXPECT_EQ(left, (std::vector<std::string>{"", ""}));  // the field is emptied by OK
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, kDone + "\n" + out + "\n" + kSignedBy + "release" + kKeyWord + KeyIdHex(key.id) + ")");
  const CheckedDiff d = CheckDiff(out);
  ASSERT_TRUE(d.check.ok());
  ASSERT_TRUE(d.seal.signedDiff);
  EXPECT_EQ(d.seal.signature.keyId, key.id);
  EXPECT_EQ(d.seal.signer.publisher, "release");
  EXPECT_EQ(dlg_.Result(), kIdOk);

  // Wrong twice, then キャンセル: still nothing.
  const std::string second = tmp_.path() + "second.kmd";
  int asked = 0;
  ui_.password = [&](TPasswordDlg& p) {
    p.OnInitDialog();
    p.controls().SetText(password_dlg::kPasswordEdit, "wrong");
    if (++asked < 3) {
      p.OnOk();
    } else {
      p.OnCancel();
    }
    return p.Result();
  };
  TSabunMakeDlg again(ui_);
  ui_.messages.clear();
  WriteWith(again, second);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(again.Result(), 0);
}

}  // namespace
}  // namespace quarvel
