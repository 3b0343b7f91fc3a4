/*
 * Turns the key file named by the settings into a ready signer. The file is read into a buffer
 * that wipes itself, then probed for whether it is a minisign secret key and whether it is
 * encrypted. It is then opened, asking the password through TPasswordDlg again while the checksum
 * fails, and passed to SignerFromKey with the current time. Each failure shows one message (the
 * write-error title, the cause and the key path) and yields kRefused. SignedByLine formats the
 * signer for the completion message.
 */
#include "dialogs/signer_prompt.h"

#include <ctime>

#include "dialogs/password_dlg.h"
#include "engine/trust/minisign_secret_key.h"
#include "engine/trust/minisign_text.h"
#include "engine/trust/signer_from_key.h"
#include "fileio/fileio.h"
#include "platform/signing_crypto.h"
#include "platform/text.h"

namespace quarvel {

namespace {

const char kWriteError[] = "\x8D\xB7\x95\xAA\x8D\xEC\x90\xAC\x83G\x83\x89\x81[";  // 差分作成エラー
// 署名鍵ﾌｧｲﾙを読み込めません。
const char kKeyUnreadable[] =
    "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81"
    "\x42";
// 署名鍵ﾌｧｲﾙが minisign の秘密鍵ではありません。
const char kNotSecretKey[] =
    "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xAA minisign \x82\xCC\x94\xE9\x96\xA7\x8C\xAE\x82\xC5\x82\xCD\x82"
    "\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// 署名鍵の復号に必要な資源がこのｺﾝﾋﾟｭｰﾀの上限を超えています。
const char kKeyTooCostly[] =
    "\x8F\x90\x96\xBC\x8C\xAE\x82\xCC\x95\x9C\x8D\x86\x82\xC9\x95K\x97v\x82\xC8\x8E\x91\x8C\xB9\x82\xAA\x82\xB1\x82"
    "\xCC\xBA\xDD\xCB\xDF\xAD\xB0\xC0\x82\xCC\x8F\xE3\x8C\xC0\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7"
    "\x81\x42";
// 署名鍵ﾌｧｲﾙが壊れているか、使えない鍵です。
const char kKeyUnusable[] =
    "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xA9\x81\x41\x8Eg"
    "\x82\xA6\x82\xC8\x82\xA2\x8C\xAE\x82\xC5\x82\xB7\x81\x42";
// 署名鍵ﾌｧｲﾙの名前は発行者名に使えません(1-64ﾊﾞｲﾄ、" \ と制御文字なし)。
const char kBadPublisher[] =
    "\x8F\x90\x96\xBC\x8C\xAE\xCC\xA7\xB2\xD9\x82\xCC\x96\xBC\x91O\x82\xCD\x94\xAD\x8Ds\x8E\xD2\x96\xBC\x82\xC9\x8Eg"
    "\x82\xA6\x82\xDC\x82\xB9\x82\xF1(1-64\xCA\xDE\xB2\xC4\x81\x41\" \x5C \x82\xC6\x90\xA7\x8C\xE4\x95\xB6\x8E\x9A\x82"
    "\xC8\x82\xB5)\x81\x42";
// ﾁｬﾈﾙ名が署名に使えません。
const char kBadChannel[] =
    "\xC1\xAC\xC8\xD9\x96\xBC\x82\xAA\x8F\x90\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1\x81\x42";
const char kKeyLabel[] = "\x8F\x90\x96\xBC\x8C\xAE: ";    // 署名鍵:
const char kSignerLabel[] = "\x8F\x90\x96\xBC: ";         // 署名:
const char kKeyIdLabel[] = " (\x8C\xAE ";                 // (鍵

// Wipes the whole buffer of `s` (a key file's text, a password) and empties it.
void Wipe(std::string* s) {
  s->resize(s->capacity());
  WipeBytes(s->data(), s->size());
  s->clear();
}

// The text's owner wipes it on every way out.
struct WipedText {
  // Used both for the key file's text and for each password attempt, each in its own scope.
  std::string text;
  ~WipedText() { Wipe(&text); }
};

// The message joins the error title, the cause and the labelled key path on separate lines. It
// always returns kRefused, so callers can return its result directly.
SignerPrompt Refuse(DialogServices& services, void* window, const char* cause, const std::string& keyPath) {
  DialogMessage(services, window, std::string(kWriteError) + "\n" + cause + "\n" + kKeyLabel + keyPath, "", kMbOk);
  return SignerPrompt::kRefused;
}

// kKdfTooCostly gets its own text. Faults about the file's form say it is not a secret key. The
// rest, kNone included, say the key is broken or unusable.
const char* KeyCause(SecretKeyFault fault) {
  switch (fault) {
    case SecretKeyFault::kKdfTooCostly: return kKeyTooCostly;
    case SecretKeyFault::kMalformed:
    case SecretKeyFault::kNotBase64:
    case SecretKeyFault::kWrongLength:
    case SecretKeyFault::kWrongAlgorithm:
    case SecretKeyFault::kUnknownKdf: return kNotSecretKey;
    case SecretKeyFault::kNone:
    case SecretKeyFault::kPasswordNeeded:
    case SecretKeyFault::kChecksumMismatch:
    case SecretKeyFault::kKeyMismatch:
    case SecretKeyFault::kHostFailure: return kKeyUnusable;
  }
  // Reached only for a value outside the listed enumerators.
  return kKeyUnusable;
}

}  // namespace

SignerPrompt PromptSigner(DialogServices& services, void* window, const std::string& keyPath, DiffSigner* signer) {
  // An empty path means no key is named: nothing is read and no message is shown.
  if (keyPath.empty()) return SignerPrompt::kUnsigned;
  WipedText file;
  // Any non-zero result counts as unreadable; the file's contents are not looked at.
  if (ReadSmallFile(keyPath, kMaxMinisignFileSize, &file.text) != 0) {
    return Refuse(services, window, kKeyUnreadable, keyPath);
  }
  bool encrypted = false;
  // The probe checks the form and learns whether a password is needed. Any fault here is reported
  // as not a secret key before a password is ever asked.
  if (ProbeMinisignSecretKey(file.text, &encrypted) != SecretKeyFault::kNone) {
    return Refuse(services, window, kNotSecretKey, keyPath);
  }
  MinisignSecretKey key;
  SecretKeyFault fault = SecretKeyFault::kNone;
  if (!encrypted) {
    // nullptr: an unencrypted key is read without a password.
    fault = ReadMinisignSecretKey(file.text, nullptr, &key);
  } else {
    // A wrong password (the checksum does not come out) asks again; the user ends it with キャンセル.
    for (bool again = false;; again = true) {
      // A fresh dialog each round. again is false only on the first pass, so the wrong-password
      // note shows from the second ask on.
      TPasswordDlg dialog(services, keyPath, again);
      // Any result other than kIdOk, such as cancel or the close box, stops with no message.
      if (services.RunPasswordDialog(dialog) != kIdOk) return SignerPrompt::kRefused;
      WipedText password;
      // A password with no UTF-8 form is asked again, and the note then says the last one was
      // wrong.
      if (!dialog.TakePassword(&password.text)) continue;
      fault = ReadMinisignSecretKey(file.text, &password.text, &key);
      // Only a checksum mismatch loops. Any other fault, for example kKdfTooCostly, leaves the
      // loop and is reported below.
      if (fault != SecretKeyFault::kChecksumMismatch) break;
    }
  }
  if (fault != SecretKeyFault::kNone) return Refuse(services, window, KeyCause(fault), keyPath);
  // SignerChoice{} takes the default choices. The signing time is the current std::time value as a
  // 64-bit count.
  switch (SignerFromKey(key, keyPath, SignerChoice{}, static_cast<std::int64_t>(std::time(nullptr)), signer)) {
    case SignerFault::kNone: return SignerPrompt::kReady;
    case SignerFault::kPublisherName: return Refuse(services, window, kBadPublisher, keyPath);
    case SignerFault::kChannelName: return Refuse(services, window, kBadChannel, keyPath);
  }
  // Reached only for a SignerFault outside the handled cases.
  return SignerPrompt::kRefused;
}

std::string SignedByLine(const DiffSigner& signer) {
  // The publisher's name is UTF-8 in the signature; the message is CP932 as every text of the dialogs.
  std::string name;
  // When the name has no CP932 form, its UTF-8 bytes are shown unchanged.
  if (!Utf8ToCp932(signer.by.publisher, &name)) name = signer.by.publisher;
  return std::string(kSignerLabel) + name + kKeyIdLabel + KeyIdHex(signer.keyId) + ")";
}

}  // namespace quarvel
