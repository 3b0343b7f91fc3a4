/*
 * Static layout of the password dialog: two labels, the key file display, the masked field, the
 * note line and two buttons, plus its resource number, title, font and size. PasswordDlgLayout
 * hands it out.
 */
#include "dialogs/password_dlg_layout.h"

namespace quarvel {

namespace {

using K = ControlKind;
using namespace password_dlg;

const ControlLayout kControls[] = {
    {kNoId, K::kStatic, "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x81\x46", 4, 8, 56, 8, kNoStyle},  // 署名鍵ﾌｧｲﾙ：
    {kKeyFile, K::kStatic, "Text1", 60, 7, 172, 10, kSunken},
    {kNoId, K::kStatic, "\xCA\xDF\xBD\xDC\xB0\xC4\xDE\x81\x46", 4, 24, 56, 8, kNoStyle},  // ﾊﾟｽﾜｰﾄﾞ：
    {kPasswordEdit, K::kEdit, "", 60, 22, 172, 12, kPassword},
    {kNote, K::kStatic, "", 60, 38, 172, 8, kNoStyle},
    {kOk, K::kButton, "OK", 124, 52, 50, 14, kDefaultButton},
    {kCancel, K::kButton, "\x83L\x83\x83\x83\x93\x83Z\x83\x8B", 182, 52, 50, 14, kNoStyle},  // キャンセル
};

const DialogLayout kLayout = {
    kResource, "\x8F\x90\x96\xBC\x8C\xAE\x82\xCC\xCA\xDF\xBD\xDC\xB0\xC4\xDE",  // 署名鍵のﾊﾟｽﾜｰﾄﾞ
    "\x82l\x82r \x82o\x83S\x83V\x83\x62\x83N", 10,                              // ＭＳ Ｐゴシック
    236, 70, kControls, sizeof kControls / sizeof kControls[0],
};

}  // namespace

const DialogLayout& PasswordDlgLayout() { return kLayout; }

}  // namespace quarvel
