/*
 * Describes the import dialog (resource 2020) in one file-local array of control rows and one
 * DialogLayout that adds the caption and font to it. LoadDlgLayout returns that DialogLayout by
 * reference. TSabunLoadDlg builds its controls from this layout, so each id it uses, such as
 * kDiffPath, kTarget, kCommands, kReason and kImport, needs a row here.
 */
#include "dialogs/load_dlg_layout.h"

namespace quarvel {

namespace {

using K = ControlKind;
using namespace load_dlg;

// kCommands is sorted and allows several selected lines. Because sorting moves lines, handlers
// find an entry through the line's item data rather than its position. kReason starts empty and is
// filled only when the import cannot start.
const ControlLayout kControls[] = {
    {kNoId, K::kStatic, "\x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x81\x46", 8, 12, 58, 8, kNoStyle},  // 差分ファイル：
    {kDiffPath, K::kStatic, "Text4", 68, 12, 180, 10, kSunken},
    {kNoId, K::kStatic, "\x8D\xB7\x95\xAA\x90\xE0\x96\xBE\x81\x46", 8, 28, 58, 8, kNoStyle},  // 差分説明：
    {kDescription, K::kStatic, "Text5", 68, 28, 180, 10, kSunken},
    {kNoId, K::kStatic, "\x8F\x90\x96\xBC\x81\x46", 8, 44, 58, 8, kNoStyle},  // 署名：
    {kSigner, K::kStatic, "Text6", 68, 44, 180, 10, kSunken},
    {kNoId, K::kStatic, "\xD2\xC6\xAD\xB0\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x81\x46", 8, 60, 58, 8, kNoStyle},  // ﾒﾆｭｰﾃﾞｨﾚｸﾄﾘ：
    {kTarget, K::kEdit, "Edit1", 68, 58, 132, 12, kNoStyle},
    {kBrowse, K::kButton, "\x8EQ\x8F\xC6...", 204, 58, 44, 14, kNoStyle},  // 参照...
    {kLeaveOut, K::kButton, "\x8D\xED\x8F\x9C X", 8, 80, 56, 14, kNoStyle},  // 削除 X
    {kTakeBack, K::kButton, "\x8C\xB3\x82\xC9\x96\xDF\x82\xB7", 8, 100, 56, 14, kNoStyle},  // 元に戻す
    {kCommands, K::kListBox, "ListBox1", 68, 80, 180, 92, kSorted | kMultipleSelection},
    {kReason, K::kStatic, "", 8, 176, 240, 26, kNoStyle},
    {kImport, K::kButton, "\x93\xC7\x8D\x9E\x8AJ\x8En", 92, 206, 50, 14, kNoStyle},  // 読込開始
    {kCancel, K::kButton, "\x8E\xE6\x8F\xC1", 144, 206, 50, 14, kNoStyle},  // 取消
    {kHelp, K::kButton, "\x83w\x83\x8B\x83v(&H)", 196, 206, 50, 14, kNoStyle},  // ヘルプ(&H)
};

// The count comes from sizeof: sixteen rows, matching the controls listed above.
const DialogLayout kLayout = {
    kResource, "\x8D\xB7\x95\xAA\x93\xC7\x8D\x9E",  // 差分読込
    "\x82l\x82r \x82o\x83S\x83V\x83\x62\x83N", 9,   // ＭＳ Ｐゴシック
    258, 217, kControls, sizeof kControls / sizeof kControls[0],
};

}  // namespace

// Every call returns the same constant object.
const DialogLayout& LoadDlgLayout() { return kLayout; }

}  // namespace quarvel
