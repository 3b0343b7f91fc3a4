// Resource layout of the password dialog (resource 2050) and its control ids.
#pragma once

#include "dialogs/dialog_layout.h"

namespace quarvel {

namespace password_dlg {
constexpr int kResource = 2050;
constexpr int kKeyFile = 301;       // the key file whose password is asked
constexpr int kPasswordEdit = 302;  // the masked field
constexpr int kNote = 303;          // why it is asked again, else empty
constexpr int kOk = 1;
constexpr int kCancel = 2;
}  // namespace password_dlg

const DialogLayout& PasswordDlgLayout();

}  // namespace quarvel
