/*
 * Runs the password dialog over its controls. On OK the field's CP932 text is converted to UTF-8
 * and held in password_ until TakePassword moves it out. The field and the member are wiped on OK,
 * on cancel and in the destructor, so a password not taken does not outlive the dialog.
 */
#include "dialogs/password_dlg.h"

#include <utility>

#include "dialogs/password_dlg_layout.h"
#include "platform/signing_crypto.h"
#include "platform/text.h"

namespace quarvel {

namespace {

using namespace password_dlg;

const char kWrongPassword[] =
    "\xCA\xDF\xBD\xDC\xB0\xC4\xDE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81\x42";  // ﾊﾟｽﾜｰﾄﾞが違います。

// Resizing to capacity first makes the wipe reach bytes past the current length as well, left
// there by earlier, longer contents.
void Wipe(std::string* s) {
  s->resize(s->capacity());
  WipeBytes(s->data(), s->size());
  s->clear();
}

}  // namespace

TPasswordDlg::TPasswordDlg(DialogServices& services, const std::string& keyFile, bool again)
    : services_(services), keyFile_(keyFile), again_(again), controls_(PasswordDlgLayout()) {}

TPasswordDlg::~TPasswordDlg() {
  controls_.WipeText(kPasswordEdit);
  Wipe(&password_);
}

void TPasswordDlg::OnInitDialog() {
  controls_.SetText(kKeyFile, keyFile_);
  controls_.SetText(kPasswordEdit, "");
  controls_.SetText(kNote, again_ ? kWrongPassword : "");
}

void TPasswordDlg::OnOk() {
  // The field holds CP932, as every text of the models; minisign takes a password's UTF-8 bytes.
  Wipe(&password_);
  // If the conversion fails, given_ stays false, so TakePassword later reports that nothing was
  // given.
  given_ = Cp932ToUtf8(controls_.Text(kPasswordEdit), &password_);
  if (!given_) Wipe(&password_);
  // The field is wiped before Close, so no copy stays in the controls once the dialog ends.
  controls_.WipeText(kPasswordEdit);
  Close(kIdOk);
}

void TPasswordDlg::OnCancel() {
  controls_.WipeText(kPasswordEdit);
  Close(kIdCancel);
}

bool TPasswordDlg::TakePassword(std::string* utf8) {
  // Both a successful conversion and an OK close are needed. The old contents of utf8 are wiped
  // either way, and password_ ends empty, so a second call returns false.
  const bool given = given_ && result_ == kIdOk;
  Wipe(utf8);
  if (given) utf8->swap(password_);
  Wipe(&password_);
  given_ = false;
  return given;
}

void TPasswordDlg::Close(int outcome) {
  result_ = outcome;
  services_.EndDialog(kResource, outcome);
}

}  // namespace quarvel
