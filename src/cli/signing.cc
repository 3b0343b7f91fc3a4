/*
 * Reads what signing and trust need from files and the terminal, and turns a signer's standing
 * into text or JSON. LoadSigner checks the publisher, channel and sequence first, then reads the
 * key file. It rejects a public key with a hint, asks for a password through ReadPassword only
 * when the key is encrypted, and wipes that password once the key is decoded. SignerFromKey then
 * builds the signer from the key, the choices and the current time. TrustedKeysHere reads the two
 * key files named by the settings and warns about each problem it finds without stopping.
 */
#include "cli/signing.h"

#include <ctime>

#include "cli/arguments.h"
#include "cli/output.h"
#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "engine/trust/signer_from_key.h"
#include "fileio/fileio.h"
#include "platform/password_prompt.h"
#include "platform/platform.h"
#include "shell/trust_settings.h"

namespace quarvel::kmd {

namespace {

// Both the key file and the password file are refused above this many bytes.
constexpr std::int64_t kMaxKeyFile = 4096;

// A decimal sequence number of at most 2^64 - 1, without sign or leading zeros; false otherwise.
bool ParseSequence(const std::string& text, std::uint64_t* value) {
  // Twenty digits is the length of 2^64 - 1, and "0" alone passes while "01" does not.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks for overflow before multiplying: with n = 1844674407370955161, the digit 5 still fits
    // (giving 18446744073709551615), but 6 makes the bound 1844674407370955160 and fails.
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

}  // namespace

int ReadPassword(const std::string& file, const std::string& prompt, std::string* password) {
  if (file.empty()) {
    if (!ReadPasswordFromTerminal(prompt, password)) {
      return Fail(kExitUsage, "a password is needed and there is no terminal to type it: use --password-file");
    }
    return kExitOk;
  }
  std::string path, text;
  if (!FromArg(file, "password file", &path)) return kExitUsage;
  if (ReadSmallFile(path, kMaxKeyFile, &text) != 0) return Fail(kExitFailed, "cannot read the password file " + file);
  // The password is everything before the first CR or LF; with neither, npos keeps the whole text.
  const std::size_t end = text.find_first_of("\r\n");
  *password = text.substr(0, end);
  // The file's copy is wiped once the password has been taken from it.
  WipeBytes(text.data(), text.size());
  return kExitOk;
}

int LoadSigner(const SignArgs& args, DiffSigner* signer) {
  // The choices are checked before the key is read, so that a typing error costs no password.
  SignerChoice choice;
  choice.publisher = args.publisher;
  choice.channel = args.channel;
  choice.sequenceGiven = !args.sequence.empty();
  if (choice.sequenceGiven && !ParseSequence(args.sequence, &choice.sequence)) {
    return Fail(kExitUsage, "--sequence takes a whole number from 0 to 18446744073709551615");
  }
  std::string path, text;
  if (!FromArg(args.key, "key file", &path)) return kExitUsage;
  if (ReadSmallFile(path, kMaxKeyFile, &text) != 0) return Fail(kExitFailed, "cannot read the secret key " + args.key);
  bool encrypted = false;
  // When the text is not a secret key, it is tried as a public key, only to give a clearer usage
  // message.
  if (ProbeMinisignSecretKey(text, &encrypted) != SecretKeyFault::kNone) {
    MinisignPublicKey publicKey;
    if (ReadMinisignPublicKey(text, &publicKey) == PublicKeyFault::kNone) {
      return Fail(kExitUsage, args.key + " is a public key: --sign takes the secret key (NAME.key)");
    }
    return Fail(kExitFailed, args.key + ": not a minisign secret key");
  }
  std::string password;
  if (encrypted) {
    // ReadPassword has already printed its error, so its exit code is passed on unchanged.
    if (const int r = ReadPassword(args.passwordFile, "Password for " + args.key + ": ", &password); r != kExitOk) return r;
  }
  MinisignSecretKey key;
  const SecretKeyFault fault = ReadMinisignSecretKey(text, encrypted ? &password : nullptr, &key);
  // Wiped before the result is examined, so every outcome below leaves no password behind.
  WipeBytes(password.data(), password.size());
  switch (fault) {
    case SecretKeyFault::kNone: break;
    case SecretKeyFault::kChecksumMismatch: return Fail(kExitFailed, args.key + ": wrong password (or a damaged key)");
    case SecretKeyFault::kKdfTooCostly: return Fail(kExitFailed, args.key + ": its key derivation asks for more than this machine gives");
    default: return Fail(kExitFailed, args.key + ": not a usable minisign secret key");
  }
  // The time in seconds is passed here; it serves as the sequence when none was given.
  switch (SignerFromKey(key, path, choice, static_cast<std::int64_t>(std::time(nullptr)), signer)) {
    case SignerFault::kNone: return kExitOk;
    case SignerFault::kPublisherName:
      return Fail(kExitUsage, "the publisher's name must be 1 to 64 bytes, without quotes, backslashes or control characters");
    case SignerFault::kChannelName:
      return Fail(kExitUsage, "a channel's name is 1 to 32 of the letters A-Z, a-z, the digits and . _ -");
  }
  // Reached only for a SignerFault value that the switch does not name.
  return kExitFailed;
}

int CheckSignArgs(const SignArgs& args) {
  if (args.key.empty() && args.optionsGiven) {
    return Fail(kExitUsage, "--publisher, --channel, --sequence and --password-file go with --sign");
  }
  return kExitOk;
}

TrustedKeyList TrustedKeysHere() {
  const TrustSettings settings = ReadTrustSettings();
  std::vector<KeysFileProblem> problems;
  TrustedKeyList keys = ReadTrustedKeyFiles({settings.userKeys, settings.machineKeys}, &problems);
  for (const KeysFileProblem& p : problems) {
    if (p.unreadable) {
      // Fail with kExitOk only prints the warning; an unreadable file reports no bad lines.
      Fail(kExitOk, "warning: the trusted keys " + Utf8(p.path) + " cannot be read; no key of it is trusted");
      continue;
    }
    for (const int line : p.badLines) {
      Fail(kExitOk, "warning: " + Utf8(p.path) + " line " + std::to_string(line) + " is not a key; it trusts nothing");
    }
  }
  return keys;
}

std::string SignerLine(const SignerStanding& s) {
  // Only an unsigned standing skips the publisher, key, channel, sequence and time.
  if (s.trust == SignerTrust::kUnsigned) return "not signed";
  std::string line = "signed by " + s.by.publisher + " (key " + KeyIdHex(s.key.id) + ") channel " + s.by.channel +
                     " sequence " + std::to_string(s.by.sequence) + ", " + SigningTimeText(s.by.time);
  if (s.trust == SignerTrust::kTrusted) return line + "; trusted here as " + s.trustedName;
  return line + "; the key is not trusted here";
}

nlohmann::json SignerJson(const SignerStanding& s) {
  if (s.trust == SignerTrust::kUnsigned) return {{"signed", false}};
  nlohmann::json j = {{"signed", true},         {"publisher", s.by.publisher}, {"key_id", KeyIdHex(s.key.id)},
                      {"channel", s.by.channel}, {"sequence", s.by.sequence},   {"time", SigningTimeText(s.by.time)},
                      {"trusted", s.trust == SignerTrust::kTrusted}};
  // The trusted name appears only for a trusted key, matching SignerLine.
  if (s.trust == SignerTrust::kTrusted) j["trusted_name"] = s.trustedName;
  return j;
}

}  // namespace quarvel::kmd
