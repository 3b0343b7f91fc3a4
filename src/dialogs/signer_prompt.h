// The signer of the diffs that the creation dialog writes: the key that the settings name (GL_sign_key),
// its password asked in the password dialog when the key is encrypted, and the signer made from it by
// kmd's rules (SignerFromKey: the key file's name as the publisher, channel "main").
#pragma once

#include <string>

#include "dialogs/dialog_services.h"
#include "engine/diff/diff_signature.h"

namespace quarvel {

enum class SignerPrompt {
  kUnsigned,  // no key is named: the diff is written without a signature
  kReady,     // `signer` holds the key and what its signature says
  kRefused,   // the key could not be used (a message named the file and why) or the user cancelled
              // the password: nothing may be written
};

// Reads the key file `keyPath` (CP932; empty: kUnsigned) and, when it is encrypted, asks its password
// until it opens the key (each ask after the first says the last was wrong) or the user cancels. Every
// copy of the password and of the key file's text is wiped. Messages go to `window`.
SignerPrompt PromptSigner(DialogServices& services, void* window, const std::string& keyPath, DiffSigner* signer);

// The line of the completion message that names the signer: "署名: NAME (鍵 KEYID)" (CP932).
std::string SignedByLine(const DiffSigner& signer);

}  // namespace quarvel
