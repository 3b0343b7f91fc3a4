/*
 * Builds a diff file from a list of commands chosen in the dialog. Candidates are read from the
 * current menu directory onto four tabs: menus, document libraries with their documents, common
 * libraries, and other files matched by a mask. OnAdd turns the selection on the current tab into
 * a command. The list can also be replaced from an existing diff or from the analysis dialog.
 * OnWrite saves it, with an optional signature. commands_ and analysed_ are parallel arrays that
 * every change keeps the same length, analysisDir_ is the base given to analysed entries, and
 * listingFailure_ holds the first listing failure until ReportListing shows it once.
 */
#include "dialogs/make_dlg.h"

#include "dialogs/failure_causes.h"

#include "dialogs/command_list.h"
#include "dialogs/copy_estimate.h"
#include "dialogs/kaiseki_dlg.h"
#include "dialogs/make_dlg_layout.h"
#include "dialogs/read_failure_message.h"
#include "dialogs/signer_prompt.h"
#include "engine/diff/diff_check.h"
#include "engine/diff/diff_format.h"
#include "engine/diff/diff_reader.h"
#include "engine/diff/diff_writer.h"
#include "menufiles/libindex.h"
#include "menufiles/listings.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "shell/env.h"
#include "shell/paths.h"
#include "shell/trust_settings.h"

namespace quarvel {

namespace {

using namespace make_dlg;

// Item data of the pinned line that FillDocuments adds; when OnAdd sees it, the command's member
// stays empty.
constexpr std::uint32_t kAllDocumentsData = 0xFFFF;
// Byte limit passed to SjisCut for the initial name of the file dialog.
constexpr std::size_t kMaxPathText = 259;
// Byte limit passed to SjisCut for the comment given to WriteDiffFile.
constexpr std::size_t kMaxCommentText = 255;

const char kAllDocuments[] = "*\x91S\x82\xC4";  // *全て
const char kDiffFilter[] =
    "Velmo\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9 (*.KMD)|*.kmd|"
    "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9 (*.*)|*.*|";  // Velmo差分ﾌｧｲﾙ (*.KMD)|*.kmd|すべてのﾌｧｲﾙ (*.*)|*.*|
// 差分作成を中止しました。差分ﾌｧｲﾙは作成していません。
const char kWriteStopped[] =
    "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x82\xF0\x92\x86\x8E\x7E\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "\x42\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9\x82\xCD\x8D\xEC\x90\xAC\x82\xB5\x82\xC4\x82\xA2\x82\xDC"
    "\x82\xB9\x82\xF1\x81\x42";
const char kCannotReadDiff[] =
    "\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // 差分ﾌｧｲﾙを読み込めません。
const char kWriteError[] = "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x83G\x83\x89\x81[";  // 差分作成エラー
const char kWriteDone[] =
    "\x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
    "\x81\x42";  // 差分ファイルが作成されました。
const char kMenuDirCaption[] = "\xD2\xC6\xAD\xB0\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x91I\x91\xF0";  // ﾒﾆｭｰﾃﾞｨﾚｸﾄﾘ選択
const char kChooseMenuDir[] =
    "\xD2\xC6\xAD\xB0\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xC4\x89\xBA\x82\xB3"
    "\x82\xA2";  // ﾒﾆｭｰﾃﾞｨﾚｸﾄﾘを選択して下さい

// Which controls each tab shows: 903/904, 402, 501, 403, 404, 405, 301/204.
struct TabVisibility {
  bool stem, menus, libraries, documents, commons, others, mask;
};
// One row per tab, indexed by tab number. The libraries tab shows both the library list and the
// document list, and only the last tab shows the mask and search controls and hides the stem.
// ShowTab indexes this array without a check, so only valid tab numbers may reach it.
const TabVisibility kTabVisibility[kTabCount] = {
    {true, true, false, false, false, false, false},
    {true, false, true, true, false, false, false},
    {true, false, false, false, true, false, false},
    {false, false, false, false, false, true, true},
};

const char kOpenTitle[] = "\x8AJ\x82\xAD";  // 開く
const char kSaveTitle[] = "\x96\xBC\x91O\x82\xF0\x95t\x82\xAF\x82\xC4\x95\xDB\x91\xB6";  // 名前を付けて保存

// Open and save share the filter, extension and start folder. Only save prompts before overwriting
// and keeps the current directory.
FileDialogRequest DiffFileRequest(bool save, const std::string& initialName, const std::string& initialDir) {
  FileDialogRequest r;
  r.save = save;
  r.title = save ? kSaveTitle : kOpenTitle;
  r.filter = kDiffFilter;
  r.defaultExtension = "KMD";
  r.initialName = SjisCut(initialName, kMaxPathText);
  r.initialDir = initialDir;
  r.hideReadOnly = true;
  r.promptOverwrite = save;
  r.keepCurrentDir = save;
  return r;
}

// The listing entry behind the selected line of `list`, or nullptr.
const TDic* SelectedEntry(const ListControl& list, const TDicAry& listing) {
  // The line's item data, not its position, indexes the listing. An index past the end, from a
  // list and listing that do not match, gives nullptr rather than a bad read.
  int sel = list.CurSel();
  if (sel < 0) return nullptr;
  std::uint32_t index = list.Item(sel).data;
  return index < listing.size() ? &listing[index] : nullptr;
}

}  // namespace

TSabunMakeDlg::TSabunMakeDlg(DialogServices& services, void* window)
    : services_(services), window_(window), controls_(MakeDlgLayout()) {}

// ShowTab runs before the lists are filled, so its refresh clears the stem; FillAllCandidates then
// fills the lists and refreshes the stem again. UpdateDescription follows FillCommands so that the
// Remove button matches the still-empty command list.
void TSabunMakeDlg::OnInitDialog() {
  controls_.SetText(kDiffPath, "");
  ShowTab(kTabMenus);
  controls_.SetText(kComment, "");
  // The description field of a diff holds 47 bytes: the user sees at once what will be kept.
  controls_.LimitBytes(kComment, kDescriptionField - 1);
  controls_.SetText(kMask, "*.*");
  FillAllCandidates();
  FillCommands();
  UpdateDescription();
  ShowMenuDir();
}

// The current menu directory, or where there is none, what the user has to do first.
void TSabunMakeDlg::ShowMenuDir() {
  const std::string dir = CurrentMenuDir();
  controls_.SetText(kMenuDir, dir.empty() ? kChooseMenuDir : dir);
}

// Without a menu directory nothing is read from it or written from it: the user chooses one first.
bool TSabunMakeDlg::MenuDirChosen() {
  if (!CurrentMenuDir().empty()) return true;
  DialogMessage(services_, window_, kChooseMenuDir, "", kMbOk);
  return false;
}

void TSabunMakeDlg::OnTabChanged(int tab) {
  // Guards the unchecked index into kTabVisibility in ShowTab.
  if (tab < 0 || tab >= kTabCount) return;
  ShowTab(tab);
}

void TSabunMakeDlg::ShowTab(int tab) {
  // tab_ is set first because the selection handlers called by RefreshStem check it.
  tab_ = tab;
  const TabVisibility& v = kTabVisibility[tab];
  controls_.Show(kStem, v.stem);
  controls_.Show(kStemLabel, v.stem);
  controls_.Show(kMenus, v.menus);
  controls_.Show(kLibraries, v.libraries);
  controls_.Show(kDocuments, v.documents);
  controls_.Show(kCommons, v.commons);
  controls_.Show(kOthers, v.others);
  controls_.Show(kMask, v.mask);
  controls_.Show(kSearch, v.mask);
  RefreshStem();
}

// Runs the selection handler of the current tab, so that 903 matches the visible list.
void TSabunMakeDlg::RefreshStem() {
  // The other-files tab hides the stem, so nothing updates it there.
  switch (tab_) {
    case kTabMenus:
      OnMenuSelChange();
      break;
    case kTabLibraries:
      OnLibrarySelChange();
      break;
    case kTabCommons:
      OnCommonSelChange();
      break;
    default:
      break;
  }
}


void TSabunMakeDlg::OnMenuSelChange() {
  // A change in a hidden list must not overwrite the stem shown for another tab.
  if (tab_ != kTabMenus) return;
  const TDic* entry = SelectedEntry(controls_.List(kMenus), menus_);
  controls_.SetText(kStem, entry != nullptr ? entry->name : "");
}

void TSabunMakeDlg::OnLibrarySelChange() { ChooseLibrary(); }

// Runs on every library change whatever the tab, because the document list always belongs to the
// selected library.
void TSabunMakeDlg::ChooseLibrary() {
  const TDic* entry = SelectedEntry(controls_.List(kLibraries), libraries_);
  if (entry == nullptr) {
    if (tab_ == kTabLibraries) controls_.SetText(kStem, "");
    return;
  }
  // FillDocuments reads the library name from libHolder_, so the name must be set before the call.
  libHolder_.name = entry->name;
  if (tab_ == kTabLibraries) controls_.SetText(kStem, entry->name);
  FillDocuments();
  controls_.MutableList(kDocuments).Select(0);
}

void TSabunMakeDlg::OnCommonSelChange() {
  if (tab_ != kTabCommons) return;
  const TDic* entry = SelectedEntry(controls_.List(kCommons), commons_);
  controls_.SetText(kStem, entry != nullptr ? entry->name : "");
}

void TSabunMakeDlg::OnCommandSelChange() { UpdateDescription(); }

void TSabunMakeDlg::OnSearch() {
  if (!MenuDirChosen()) return;
  FillOthers();
  ReportListing();
}

void TSabunMakeDlg::FillMenus() {
  // The wait cursor lasts only for the scope of this call.
  WaitCursor wait(services_);
  NoteListing(ListMenuFiles(menuHolder_, menus_));
  ListControl& list = controls_.MutableList(kMenus);
  list.Clear();
  // Item data i links each line to menus_[i], which SelectedEntry relies on.
  for (std::size_t i = 0; i < menus_.size(); ++i) list.Add(menus_[i].title, static_cast<std::uint32_t>(i));
  list.Select(0);
}

void TSabunMakeDlg::FillLibraries() {
  WaitCursor wait(services_);
  // Nothing is selected here: FillAllCandidates selects the first line and then calls
  // ChooseLibrary.
  NoteListing(ListDocLibs(libHolder_, libraries_));
  ListControl& list = controls_.MutableList(kLibraries);
  list.Clear();
  for (std::size_t i = 0; i < libraries_.size(); ++i) list.Add(libraries_[i].title, static_cast<std::uint32_t>(i));
}

void TSabunMakeDlg::FillDocuments() {
  WaitCursor wait(services_);
  // A failed document listing is not noted. The list then holds only the pinned all-documents
  // line.
  if (ListLibDocuments(libHolder_, documents_) != 0) documents_.clear();
  ListControl& list = controls_.MutableList(kDocuments);
  list.Clear();
  list.AddPinned(kAllDocuments, kAllDocumentsData);
  for (std::size_t i = 0; i < documents_.size(); ++i) list.Add(documents_[i].name, static_cast<std::uint32_t>(i));
}

void TSabunMakeDlg::FillCommons() {
  ListControl& list = controls_.MutableList(kCommons);
  list.Clear();
  NoteListing(ListComLibs(comHolder_, commons_));
  for (std::size_t i = 0; i < commons_.size(); ++i) list.Add(commons_[i].title, static_cast<std::uint32_t>(i));
}

void TSabunMakeDlg::FillOthers() {
  ListControl& list = controls_.MutableList(kOthers);
  list.Clear();
  StringAry names;
  // The mask is read from kMask on each call, so OnSearch uses whatever the user has typed.
  NoteListing(ListOtherFiles(controls_.Text(kMask), names));
  for (std::size_t i = 0; i < names.size(); ++i) list.Add(names[i], static_cast<std::uint32_t>(i));
  list.Select(0);
}

void TSabunMakeDlg::FillAllCandidates() {
  // Each list is cleared rather than left holding the entries of a directory chosen earlier.
  if (CurrentMenuDir().empty()) {
    // No menu directory: empty lists, never those of the process's working directory.
    for (TDicAry* listing : {&menus_, &libraries_, &documents_, &commons_}) listing->clear();
    for (const int id : {kMenus, kLibraries, kDocuments, kCommons, kOthers}) controls_.MutableList(id).Clear();
    RefreshStem();
    return;
  }
  FillMenus();
  FillLibraries();
  // A library must be selected before ChooseLibrary, or it finds no entry and leaves the document
  // list unfilled.
  controls_.MutableList(kLibraries).Select(0);
  ChooseLibrary();
  FillCommons();
  FillOthers();
  if (tab_ != kTabLibraries) RefreshStem();  // the library choice above has set 903 already
  // Any listing failure from the fills above is shown once, after all of them have run.
  ReportListing();
}

void TSabunMakeDlg::NoteListing(int listed) {
  // Only the first failure of a pass is kept, together with the directory it came from; later ones
  // are dropped.
  if (listed < 0 && !listingFailure_.failed()) listingFailure_ = {CurrentMenuDir(), listed};
}

// Empty lists of a directory that could not be read must not pass for real ones: one message says so.
void TSabunMakeDlg::ReportListing() {
  if (!listingFailure_.failed()) return;
  const ReadFailure failure = listingFailure_;
  // The failure is cleared before the message so that the next pass can record its own, and none
  // is shown twice.
  listingFailure_ = {};
  DialogMessage(services_, window_, ReadFailureMessage(failure), "", kMbOk);
}

void TSabunMakeDlg::FillCommands() { FillCommandList(controls_.MutableList(kCommands), commands_); }

void TSabunMakeDlg::UpdateDescription() {
  const ListControl& list = controls_.List(kCommands);
  std::vector<int> selected = list.SelectedIndices();
  // Remove works on the selected lines, so it is enabled only while at least one is selected.
  controls_.Enable(kRemove, !selected.empty());
  std::string text;
  // A description is shown only for exactly one selected line; none or several leave the field
  // empty.
  if (selected.size() == 1) {
    std::uint32_t index = list.Item(selected[0]).data;
    if (index < commands_.size()) text = CommandDescription(commands_[index]);
  }
  controls_.SetText(kDescription, text);
}

void TSabunMakeDlg::OnAdd() {
  SBNdt command;
  // Every command added by hand is an add-or-replace.
  command.op = kOpAddOrReplace;
  switch (tab_) {
    case kTabMenus: {
      const TDic* menu = SelectedEntry(controls_.List(kMenus), menus_);
      if (menu == nullptr) return;
      command.type = MenuFile;
      // The file name is the stem plus the kind's extension, so a menu "ABC" becomes "ABC.SST".
      command.name = menu->name + ".SST";
      command.title = menu->title;
      break;
    }
    case kTabLibraries: {
      const TDic* library = SelectedEntry(controls_.List(kLibraries), libraries_);
      const ListControl& docs = controls_.List(kDocuments);
      int sel = docs.CurSel();
      if (library == nullptr || sel < 0) return;
      command.type = DocumentLibrary;
      command.name = library->name + ".SSD";
      command.title = library->title;
      std::uint32_t data = docs.Item(sel).data;
      // The pinned line leaves member empty, so the command covers the whole library.
      if (data != kAllDocumentsData) {
        if (data >= documents_.size()) return;
        command.member = documents_[data].name;
      }
      break;
    }
    case kTabCommons: {
      const TDic* common = SelectedEntry(controls_.List(kCommons), commons_);
      if (common == nullptr) return;
      command.type = CommonLibrary;
      command.name = common->name + ".SSV";
      command.title = common->title;
      break;
    }
    default: {
      const ListControl& others = controls_.List(kOthers);
      int sel = others.CurSel();
      if (sel < 0) return;
      command.type = OtherFile;
      // Other files take their name from the line text and get no title.
      command.name = others.Item(sel).text;
      break;
    }
  }
  commands_.push_back(std::move(command));
  analysed_.push_back(false);  // picked by hand: no base, as kmd create writes it
  FillCommands();
  UpdateDescription();
}

void TSabunMakeDlg::OnRemove() {
  const ListControl& list = controls_.List(kCommands);
  std::vector<int> selected = list.SelectedIndices();
  if (selected.empty()) return;
  // marked is indexed by command index, not by list line.
  std::vector<bool> marked(commands_.size(), false);
  for (int line : selected) {
    std::uint32_t index = list.Item(line).data;
    if (index < marked.size()) marked[index] = true;
  }
  // Erasing from the back keeps the lower indices valid. Removing 1 and 3 of five erases 3 and
  // then 1. commands_ and analysed_ are erased together so they stay parallel.
  for (std::size_t i = commands_.size(); i-- > 0;) {
    if (!marked[i]) continue;
    commands_.erase(commands_.begin() + static_cast<std::ptrdiff_t>(i));
    analysed_.erase(analysed_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  FillCommands();
  UpdateDescription();
}

void TSabunMakeDlg::OnReadDiff() {
  std::string path;
  if (!services_.RunFileDialog(DiffFileRequest(false, NamePart(controls_.Text(kDiffPath)), StartFolder()), &path)) {
    return;
  }
  controls_.SetText(kDiffPath, path);
  // The folder is remembered even if the file then cannot be read, so the next file dialog opens
  // there.
  lastFolder_ = DirectoryPart(path);
  SBNdtAry loaded;
  std::string comment;
  if (LoadDiffDirectory(path, loaded, &comment) != 0) {
    // The list stays as it was; the user is told why the file gave none.
    const DiffCheck check = CheckDiffFile(path, &loaded, &comment);
    DialogMessage(services_, window_, std::string(kCannotReadDiff) + "\n" + path + "\n" + DiffFaultCause(check, loaded),
                  "", kMbOk);
    return;
  }
  // A successful load replaces the whole list; nothing added by hand before is kept.
  commands_ = std::move(loaded);
  // A list read from a diff has no analysis behind it: its entries are written without bases.
  analysisDir_.clear();
  // analysed_ is refilled to the new list length so that the two arrays stay parallel.
  analysed_.assign(commands_.size(), false);
  controls_.SetText(kComment, controls_.Fitted(kComment, comment));
  FillCommands();
  UpdateDescription();
}

void TSabunMakeDlg::OnBrowse() {
  std::string dir = CurrentMenuDir();
  if (!services_.BrowseDirectory(&dir, kMenuDirCaption)) return;
  AddTrailingSeparator(dir);
  // ShowMenuDir and FillAllCandidates read the directory again through CurrentMenuDir, so they run
  // after it is set.
  SetMenuDirFromPath(dir);
  ShowMenuDir();
  FillAllCandidates();
}

void TSabunMakeDlg::OnAnalyse() {
  if (!MenuDirChosen()) return;
  std::string menuDir = CurrentMenuDir();
  // The analysis dialog gets commands_ by reference, and only a completed run changes it.
  TSabunKaisekiDlg analysis(services_, menuDir, commands_, window_);
  // On cancel, analysisDir_ and analysed_ keep their earlier values.
  if (services_.RunAnalysisDialog(analysis) != kIdOk) return;
  // The old side of the analysis is each entry's base: an import can then tell a local change from
  // the old state, as for a diff that kmd analyse writes.
  analysisDir_ = analysis.OldDir();
  // Every entry is marked as analysed, including any that were in the list before the run.
  analysed_.assign(commands_.size(), true);
  FillCommands();
  UpdateDescription();
}

void TSabunMakeDlg::OnWrite() {
  if (!MenuDirChosen()) return;
  std::string path;
  if (!services_.RunFileDialog(DiffFileRequest(true, NamePart(controls_.Text(kDiffPath)), StartFolder()), &path)) {
    return;
  }
  lastFolder_ = DirectoryPart(path);
  // The settings may name a key to sign with: a key that cannot be used, or a password not given,
  // writes nothing.
  DiffSigner signer;
  // Each outcome other than a refusal goes on to write; only kReady signs.
  const SignerPrompt signing = PromptSigner(services_, window_, ReadTrustSettings().signKey, &signer);
  if (signing == SignerPrompt::kRefused) return;
  std::string comment = SjisCut(controls_.Text(kComment), kMaxCommentText);
  std::string menuDir = CurrentMenuDir();
  // The analysed_ flags choose which entries get analysisDir_ as their base.
  WriteOptions options(true, analysisDir_, analysed_);
  if (signing == SignerPrompt::kReady) options.signer = &signer;
  int written;
  WriteFailure why;
  {
    // A stop is safe here: the writer removes its work file, and nothing stands at `path` from it.
    CopyWork work(services_, DiffWriteBytes(menuDir, commands_), /*stoppable=*/true);
    written = WriteDiffFile(path, menuDir, commands_, &comment, &why, options);
  }
  // A stop gets its own message, because no diff file was written.
  if (written < 0 && why.fault == WriteFault::kStopped) {
    DialogMessage(services_, window_, kWriteStopped, "", kMbOk);
    return;
  }
  if (written < 0) {
    // The command list stays, so that the user can write it elsewhere.
    DialogMessage(services_, window_, std::string(kWriteError) + "\n" + WriteFailureCause(why, commands_), "", kMbOk);
    return;
  }
  std::string done = std::string(kWriteDone) + "\n" + path;
  // The signer line is added only when a key was actually used.
  if (signing == SignerPrompt::kReady) done += "\n" + SignedByLine(signer);
  DialogMessage(services_, window_, done, "", kMbOk);
  // The dialog closes only after a successful write.
  Close(kIdOk);
}

void TSabunMakeDlg::OnCancel() { Close(kIdCancel); }

void TSabunMakeDlg::OnHelp() { services_.ShowHelp(window_, kHelpCreate); }

std::string TSabunMakeDlg::CurrentMenuDir() const {
  std::string dir = MenuPath("", "");
  if (dir.empty()) return dir;  // none chosen yet (the separator alone would be the root)
  AddTrailingSeparator(dir);
  return dir;
}

// Opens where the last diff was read or written, else in the user's documents folder.
std::string TSabunMakeDlg::StartFolder() const { return lastFolder_.empty() ? DocumentsDir() : lastFolder_; }

void TSabunMakeDlg::Close(int outcome) {
  // result_ is set before EndDialog, so it is already set when EndDialog runs.
  result_ = outcome;
  services_.EndDialog(kResource, outcome);
}

}  // namespace quarvel
