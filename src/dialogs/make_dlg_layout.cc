/*
 * Holds the creation dialog's layout as constant tables. There is one entry per control with its
 * id, kind, caption, position, size and style, then the tab captions, then the dialog's resource,
 * title, font and size. MakeDlgLayout and MakeDlgTabCaption only hand these tables out, so nothing
 * here changes at run time.
 */
#include "dialogs/make_dlg_layout.h"

namespace quarvel {

namespace {

using K = ControlKind;
using namespace make_dlg;

// Several controls share the spot 12,78 inside the tab area (kMenus, kLibraries, kCommons, kMask),
// and kDocuments and kOthers start at 98. They overlap, so only some of them can be seen at a
// time. kNoId marks labels that no code addresses by id. kCommands alone combines kSorted with
// kMultipleSelection.
const ControlLayout kControls[] = {
    {kNoId, K::kStatic, "\xD2\xC6\xAD\xB0\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x81\x46", 4, 8, 56, 8, kNoStyle},  // ﾒﾆｭｰﾃﾞｨﾚｸﾄﾘ：
    {kMenuDir, K::kStatic, "Text2", 60, 8, 252, 10, kSunken},
    {kBrowse, K::kButton, "\x8EQ\x8F\xC6...", 316, 5, 48, 14, kNoStyle},  // 参照...
    {kNoId, K::kStatic, "\x8D\xB7\x95\xAA\xCC\xA7\xB2\xD9\x96\xBC\x81\x46", 4, 22, 56, 8, kNoStyle},  // 差分ﾌｧｲﾙ名：
    {kDiffPath, K::kStatic, "Text2", 60, 21, 304, 10, kSunken},
    {kNoId, K::kStatic, "\x8D\xB7\x95\xAA\xBA\xD2\xDD\xC4\x81\x46", 4, 36, 56, 8, kNoStyle},  // 差分ｺﾒﾝﾄ：
    {kComment, K::kEdit, "Edit2", 60, 34, 304, 12, kNoStyle},
    {kAnalyse, K::kButton, "\x8D\xB7\x95\xAA\x89\xF0\x90\xCD", 240, 50, 50, 14, kNoStyle},  // 差分解析
    {kReadDiff, K::kButton, "\x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x93\xC7\x8D\x9E", 292, 50, 72, 14,
     kNoStyle},  // 差分ファイル読込
    {kTabs, K::kTab, "TabControl1", 4, 58, 164, 188, kNoStyle},
    {kMenus, K::kListBox, "ListBox2", 12, 78, 148, 140, kSorted},
    {kLibraries, K::kComboBox, "ComboBox1", 12, 78, 148, 148, kSorted | kDropDownList},
    {kDocuments, K::kListBox, "ListBox2", 12, 98, 148, 120, kSorted},
    {kCommons, K::kListBox, "ListBox2", 12, 78, 148, 140, kSorted},
    {kMask, K::kEdit, "Edit1", 12, 78, 88, 12, kNoStyle},
    {kSearch, K::kButton, "\x83t\x83@\x83\x43\x83\x8B\x8C\x9F\x8D\xF5", 104, 78, 56, 14, kNoStyle},  // ファイル検索
    {kOthers, K::kListBox, "ListBox2", 12, 98, 148, 140, kSorted},
    {kStemLabel, K::kStatic, "\xCC\xA7\xB2\xD9\x96\xBC\x81\x46", 12, 227, 40, 8, kNoStyle},  // ﾌｧｲﾙ名：
    {kStem, K::kStatic, "Text4", 56, 226, 104, 12, kSunken},
    {kAdd, K::kButton, "\x92\xC7\x89\xC1 = >", 172, 70, 38, 14, kNoStyle},  // 追加 = >
    {kRemove, K::kButton, "\x8D\xED\x8F\x9C", 172, 86, 38, 14, kNoStyle},  // 削除
    {kCommands, K::kListBox, "ListBox1", 212, 66, 152, 132, kSorted | kMultipleSelection},
    {kDescription, K::kStatic, "Text3", 176, 202, 188, 44, kSunken},
    {kWrite, K::kButton, "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC", 224, 250, 44, 14, kNoStyle},  // 差分作成
    {kCancel, K::kButton, "\x8E\xE6\x8F\xC1", 270, 250, 44, 14, kNoStyle},  // 取消
    {kHelp, K::kButton, "\x83w\x83\x8B\x83v(&H)", 316, 250, 44, 14, kNoStyle},  // ヘルプ(&H)
};

// Entry i is read by MakeDlgTabCaption(i), so the order here must follow the values of
// TSabunMakeDlg::Tab.
const char* const kTabCaptions[kTabCount] = {
    "\x8F\x91\x97\xDE\xD2\xC6\xAD-",                  // 書類ﾒﾆｭ- (an ASCII hyphen-minus)
    "\x8F\x91\x97\xDE\xD7\xB2\xCC\xDE\xD7\xD8",      // 書類ﾗｲﾌﾞﾗﾘ
    "\x8B\xA4\x92\xCA\xD7\xB2\xCC\xDE\xD7\xD8",      // 共通ﾗｲﾌﾞﾗﾘ
    "\x82\xBB\x82\xCC\x91\xBC",                      // その他
};

// The control count is derived from the array itself, so adding or removing an entry in kControls
// needs no change here.
const DialogLayout kLayout = {
    kResource, "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC",  // 差分作成
    "\x82l\x82r \x82o\x83S\x83V\x83\x62\x83N", 9,   // ＭＳ Ｐゴシック
    373, 257, kControls, sizeof kControls / sizeof kControls[0],
};

}  // namespace

// Returns a reference to static storage, valid for the whole run.
const DialogLayout& MakeDlgLayout() { return kLayout; }

// An index outside 0..kTabCount-1, for example -1 or kTabCount, gets an empty caption instead of
// reading past the array.
const char* MakeDlgTabCaption(int tab) { return tab >= 0 && tab < kTabCount ? kTabCaptions[tab] : ""; }

}  // namespace quarvel
