/*
 * Checks the password dialog, first through its static control table and then at runtime through a
 * fake set of dialog services. The first test reads only the layout. The others build a
 * TPasswordDlg and call OnInitDialog before anything else. They then press OK or Cancel, either
 * directly or through the command routes a view would use. Finally they inspect the control texts,
 * the dialog end the fake recorded and what TakePassword hands over.
 */
#include "dialogs/password_dlg.h"

#include <gtest/gtest.h>

#include "dialogs/password_dlg_layout.h"
#include "dialogs/view_routes.h"
#include "support/fake_dialog_services.h"

namespace quarvel {
namespace {

using namespace password_dlg;

const std::string kKeyPath = "/keys/release.key";
const std::string kWrongNote = "\xCA\xDF\xBD\xDC\xB0\xC4\xDE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81\x42";  // ﾊﾟｽﾜｰﾄﾞが違います。

TEST(PasswordDlg, TheLayoutMasksTheFieldAndOkIsTheDefault) {
  const DialogLayout& layout = PasswordDlgLayout();
  EXPECT_EQ(layout.resource, kResource);
  EXPECT_EQ(FindControl(layout, kPasswordEdit)->kind, ControlKind::kEdit);
  // EXPECT_EQ compares the styles exactly, so the edit must carry the password style and nothing
  // else.
  EXPECT_EQ(FindControl(layout, kPasswordEdit)->styles, kPassword);
  EXPECT_EQ(FindControl(layout, kOk)->styles, kDefaultButton);
  EXPECT_EQ(std::string(FindControl(layout, kCancel)->text), "\x83L\x83\x83\x83\x93\x83Z\x83\x8B");  // キャンセル
  EXPECT_EQ(FindControl(layout, kKeyFile)->styles, kSunken);
  // Only the password edit is masked in any dialog's table.
  for (std::size_t i = 0; i < layout.count; ++i) {
    if (layout.controls[i].id != kPasswordEdit) {
      // The mask test ignores unrelated styles on other controls, and the failing control's id is
      // printed.
      EXPECT_EQ(layout.controls[i].styles & kPassword, 0u) << layout.controls[i].id;
    }
  }
}

TEST(PasswordDlg, NamesTheKeyFileAndSaysWhenTheLastPasswordWasWrong) {
  FakeDialogServices ui;
  TPasswordDlg first(ui, kKeyPath);
  first.OnInitDialog();
  EXPECT_EQ(first.Controls().Text(kKeyFile), kKeyPath);
  EXPECT_EQ(first.Controls().Text(kPasswordEdit), "");
  EXPECT_EQ(first.Controls().Text(kNote), "");
  EXPECT_EQ(first.Result(), 0);
  // The third constructor argument switches on the wrong-password note; without it the note stays
  // empty.
  TPasswordDlg again(ui, kKeyPath, /*again=*/true);
  again.OnInitDialog();
  EXPECT_EQ(again.Controls().Text(kNote), kWrongNote);
}

TEST(PasswordDlg, OkGivesTheTypedPasswordAsUtf8OnceAndEmptiesTheField) {
  FakeDialogServices ui;
  TPasswordDlg dlg(ui, kKeyPath);
  dlg.OnInitDialog();
  // What the user typed reaches the model through the routes, as a view forwards it.
  ViewRoutes routes = PasswordDlgRoutes(dlg);
  EXPECT_EQ(routes.cancel, kCancel);
  dlg.controls().SetText(kPasswordEdit, "pass \x8C\xAE");  // pass 鍵, CP932
  routes.commands.at(kOk)();
  EXPECT_EQ(dlg.Result(), kIdOk);
  // The fake records each end call as a pair of resource and result, so this also shows the dialog
  // ended exactly once.
  EXPECT_EQ(ui.ended, (std::vector<std::pair<int, int>>{{kResource, kIdOk}}));
  EXPECT_EQ(dlg.Controls().Text(kPasswordEdit), "");
  // The string is pre-filled so the checks show that TakePassword overwrites it rather than
  // appending, and clears it when there is nothing to give.
  std::string password = "left over";
  ASSERT_TRUE(dlg.TakePassword(&password));
  // The CP932 input comes back as UTF-8; the ASCII prefix is unchanged.
  EXPECT_EQ(password, "pass \xE9\x8D\xB5");
  // Taken once: the dialog keeps no copy.
  EXPECT_FALSE(dlg.TakePassword(&password));
  EXPECT_EQ(password, "");

  // An empty password is a password too (the key decides).
  TPasswordDlg empty(ui, kKeyPath);
  empty.OnInitDialog();
  // Nothing is typed first, so the field still holds the empty text OnInitDialog set.
  empty.OnOk();
  EXPECT_TRUE(empty.TakePassword(&password));
  EXPECT_EQ(password, "");
}

TEST(PasswordDlg, CancelGivesNoPasswordAndEmptiesTheField) {
  FakeDialogServices ui;
  TPasswordDlg dlg(ui, kKeyPath);
  dlg.OnInitDialog();
  dlg.controls().SetText(kPasswordEdit, "secret");
  PasswordDlgRoutes(dlg).commands.at(kCancel)();
  EXPECT_EQ(dlg.Result(), kIdCancel);
  EXPECT_EQ(ui.ended, (std::vector<std::pair<int, int>>{{kResource, kIdCancel}}));
  EXPECT_EQ(dlg.Controls().Text(kPasswordEdit), "");
  std::string password = "left over";
  EXPECT_FALSE(dlg.TakePassword(&password));
  EXPECT_EQ(password, "");
}

}  // namespace
}  // namespace quarvel
