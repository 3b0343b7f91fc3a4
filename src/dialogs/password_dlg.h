// The password dialog: names a signing key's file, takes its password in a masked field, and when it
// is asked again says that the last password was wrong.
#pragma once

#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/dialog_services.h"

namespace quarvel {

class TPasswordDlg {
 public:
  // `keyFile`: the key file's path (CP932). `again`: a password given before did not open the key.
  TPasswordDlg(DialogServices& services, const std::string& keyFile, bool again = false);
  // Wipes the field and a password not taken.
  ~TPasswordDlg();
  TPasswordDlg(const TPasswordDlg&) = delete;
  TPasswordDlg& operator=(const TPasswordDlg&) = delete;

  void OnInitDialog();
  void OnOk();      // 1
  void OnCancel();  // 2 and the close box

  const DialogControls& Controls() const { return controls_; }
  DialogControls& controls() { return controls_; }
  // 0 while open, else kIdOk or kIdCancel.
  int Result() const { return result_; }

  // After OK: the password typed, as UTF-8 (the form minisign derives its key from), moved out so that
  // the dialog keeps no copy; the caller wipes it (WipeBytes) when done. False, with `utf8` empty,
  // when nothing was given by OK or what was typed has no UTF-8 form.
  bool TakePassword(std::string* utf8);

 private:
  void Close(int outcome);

  DialogServices& services_;
  std::string keyFile_;
  bool again_;
  DialogControls controls_;
  std::string password_;  // UTF-8, from OK until taken
  bool given_ = false;
  int result_ = 0;
};

}  // namespace quarvel
