// kmd key: make a key pair in minisign's formats, trust a public key here, list the trusted keys.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/signing.h"
#include "engine/trust/minisign_secret_key.h"
#include "fileio/fileio.h"
#include "platform/platform.h"
#include "platform/private_file.h"
#include "platform/signing_crypto.h"
#include "platform/text.h"
#include "shell/paths.h"
#include "shell/trust_settings.h"

namespace quarvel::kmd {

namespace {

// Upper bound in bytes (1 << 20, that is 1048576) passed to ReadSmallFile for a trusted-keys file,
// both when Trust reads it before rewriting it and when List reads it.
constexpr std::int64_t kMaxKeysFile = 1 << 20;

// The password for a new key, typed twice, or read from a file.
int NewPassword(const KeyArgs& args, std::string* password) {
  // With a password file there is no second entry to compare, so the only check is that the text
  // read is not empty.
  if (!args.passwordFile.empty()) {
    if (const int r = ReadPassword(args.passwordFile, "", password); r != kExitOk) return r;
    if (password->empty()) return Fail(kExitUsage, "the password file's first line is empty: an empty password protects nothing");
    return kExitOk;
  }
  // The second entry goes in `again` so that it can be compared with the first and then wiped.
  std::string again;
  if (const int r = ReadPassword("", "Password for the new key: ", password); r != kExitOk) return r;
  if (const int r = ReadPassword("", "The password again: ", &again); r != kExitOk) return r;
  // The comparison is saved before the wipe because WipeBytes overwrites `again`, and the wiped
  // copy must not decide the result.
  const bool same = *password == again;
  WipeBytes(again.data(), again.size());
  if (!same) return Fail(kExitUsage, "the two passwords differ; no key was made");
  // Emptiness is tested after equality: two empty entries match and are refused only here, with a
  // hint to use --no-password.
  if (password->empty()) return Fail(kExitUsage, "an empty password protects nothing: use --no-password for an unencrypted key");
  return kExitOk;
}

// Checks are ordered so that nothing is prompted for or generated until the name is valid, neither
// NAME.pub nor NAME.key is found and the flags agree; the secret key is written before the public
// key.
int Generate(const KeyArgs& args) {
  std::string stem;
  if (args.name.empty()) return Fail(kExitUsage, "NAME must not be empty");
  if (!FromArg(args.name, "key name", &stem)) return kExitUsage;
  const std::string pubPath = stem + ".pub", keyPath = stem + ".key";
  std::uint32_t attrs = 0;
  for (const std::string* p : {&pubPath, &keyPath}) {
    // Any GetAttributes result other than kPlatformNotFound stops here, whether the file exists or
    // another error occurs, so a key file is written only where nothing is found.
    if (Host().GetAttributes(*p, &attrs) != kPlatformNotFound) {
      return Fail(kExitFailed, Utf8(*p) + " already exists; no key was made (keys are never overwritten)");
    }
  }
  if (args.noPassword && !args.passwordFile.empty()) {
    return Fail(kExitUsage, "--no-password and --password-file contradict each other");
  }
  std::string password;
  if (!args.noPassword) {
    if (const int r = NewPassword(args, &password); r != kExitOk) return r;
  }
  MinisignSecretKey key;
  std::string secretText, publicText;
  // The && chain stops at the first step that fails; --no-password passes a null password, which
  // is what leaves the secret key unencrypted.
  const bool made = MakeMinisignKeyPair(&key) &&
                    WriteMinisignSecretKey(key, args.noPassword ? nullptr : &password, kMinisignKdfLimits,
                                           kDefaultSecretKeyComment, &secretText) &&
                    WriteMinisignPublicKey(PublicPart(key), DefaultPublicKeyComment(key.id), &publicText);
  // The password is wiped on both paths, before the result is looked at.
  WipeBytes(password.data(), password.size());
  if (!made) return Fail(kExitFailed, "the key could not be made (the crypto library failed)");
  const int wroteKey = WriteNewPrivateFile(keyPath, secretText);
  // The secret text is wiped whether or not the write succeeded.
  WipeBytes(secretText.data(), secretText.size());
  if (wroteKey != 0) return Fail(kExitFailed, "cannot write " + Utf8(keyPath) + "; no key was made");
  // If the public key cannot be written, the secret key just written is removed, so a failed run
  // leaves neither file.
  if (Host().WriteSmallFile(pubPath, publicText) != 0) {
    FileRemove(keyPath);
    return Fail(kExitFailed, "cannot write " + Utf8(pubPath) + "; no key was made");
  }
  std::printf("key %s\nsecret key %s%s\npublic key %s\n", KeyIdHex(key.id).c_str(), Utf8(keyPath).c_str(),
              args.noPassword ? " (not encrypted)" : "", Utf8(pubPath).c_str());
  return kExitOk;
}

// The public key is read (at most 4096 bytes) and parsed before the settings are consulted, so a
// bad key file changes nothing.
int Trust(const KeyArgs& args) {
  std::string path, text;
  if (!FromArg(args.file, "public key file", &path)) return kExitUsage;
  if (ReadSmallFile(path, 4096, &text) != 0) return Fail(kExitFailed, "cannot read the public key " + args.file);
  MinisignPublicKey key;
  if (ReadMinisignPublicKey(text, &key) != PublicKeyFault::kNone) return Fail(kExitFailed, args.file + ": not a minisign public key");
  // An empty --name passes this check; the confirmation then omits " as NAME".
  if (args.trustName.size() > kMaxTrustedName || !IsPlainUtf8(args.trustName)) {
    return Fail(kExitUsage, "--name must be one line of plain UTF-8 text of at most 200 bytes");
  }
  const TrustSettings settings = ReadTrustSettings();
  // --machine selects the machine's file; otherwise the user's file is used.
  const std::string file = args.machine ? settings.machineKeys : settings.userKeys;
  if (file.empty()) return Fail(kExitFailed, "no folder for the trusted keys (HOME is not set)");
  std::string old;
  const int r = ReadSmallFile(file, kMaxKeysFile, &old);
  // A missing file is not an error: `old` stays empty and the write below creates the file with
  // this one key.
  if (r != 0 && r != kPlatformNotFound) return Fail(kExitFailed, "cannot read " + Utf8(file) + "; nothing was changed");
  Host().MakeDirectories(DirectoryPart(file));
  // WithTrustedKey builds the whole new text from the old one, and the file is written back in one
  // piece.
  if (Host().WriteSmallFile(file, WithTrustedKey(old, key, args.trustName)) != 0) {
    return Fail(kExitFailed, "cannot write " + Utf8(file) + "; nothing was changed");
  }
  std::printf("trusted key %s%s in %s\n", KeyIdHex(key.id).c_str(),
              args.trustName.empty() ? "" : (" as " + args.trustName).c_str(), Utf8(file).c_str());
  return kExitOk;
}

// Both files are listed, the user's first, even after one fails; any unreadable file or bad line
// makes the exit code a failure, but the rest is still printed.
int List(const KeyArgs& args) {
  const TrustSettings settings = ReadTrustSettings();
  nlohmann::json files = nlohmann::json::array();
  int rc = kExitOk;
  for (const auto& [kind, file] : {std::make_pair("user", settings.userKeys), std::make_pair("machine", settings.machineKeys)}) {
    // A file whose path is empty is skipped entirely and gets no entry in the JSON either.
    if (file.empty()) continue;
    std::string text;
    const int r = ReadSmallFile(file, kMaxKeysFile, &text);
    nlohmann::json keys = nlohmann::json::array();
    // On any read failure, including a missing file, the list is empty, so no keys or bad lines
    // are reported for it.
    const TrustedKeyList list = r == 0 ? ParseTrustedKeys(text) : TrustedKeyList{};
    if (!args.json) std::printf("%s %s%s\n", kind, Utf8(file).c_str(), r == kPlatformNotFound ? " (none)" : "");
    // A missing file only shows " (none)"; any other read error is reported and sets the failure
    // code.
    if (r != 0 && r != kPlatformNotFound) rc = Fail(kExitFailed, "cannot read " + Utf8(file));
    for (const TrustedKey& k : list.keys) {
      if (!args.json) std::printf("  %s  %s\n", KeyIdHex(k.key.id).c_str(), k.name.c_str());
      keys.push_back({{"key_id", KeyIdHex(k.key.id)}, {"name", k.name}, {"public_key", MinisignPublicKeyLine(k.key)}});
    }
    // Each bad line is reported on its own, with its number, and each one sets the failure code
    // again.
    for (const int line : list.badLines) {
      rc = Fail(kExitFailed, Utf8(file) + " line " + std::to_string(line) + " is not a key; it trusts nothing");
    }
    // "present" is true only when the file was read; an unreadable file and a missing one both
    // give false.
    files.push_back({{"kind", kind}, {"path", Utf8(file)}, {"present", r == 0}, {"keys", keys}, {"bad_lines", list.badLines}});
  }
  if (args.json) PrintJson(nlohmann::json{{"files", files}});
  return rc;
}

}  // namespace

// Any action other than "generate" or "trust" lists the keys; kmd_main sets "list" when neither of
// the other two was parsed.
int RunKey(const KeyArgs& args) {
  if (args.action == "generate") return Generate(args);
  if (args.action == "trust") return Trust(args);
  return List(args);
}

}  // namespace quarvel::kmd
