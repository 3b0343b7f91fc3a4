// kmd's side of signed diffs: the signing key and its password, the trusted keys of the settings, and
// a signer as kmd prints it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/diff/diff_signature.h"
#include "engine/trust/signer_trust.h"

namespace quarvel::kmd {

struct SignArgs {
  std::string key;           // --sign: a minisign secret key file; empty: no signature
  std::string publisher;     // --publisher; empty: the key file's name without its extension
  std::string channel = "main";
  std::string sequence;      // --sequence as typed; empty: the time of signing
  bool optionsGiven = false; // one of --publisher, --channel, --sequence, --password-file was given
  std::string passwordFile;  // --password-file: the password on its first line
};

// The password for a key: the first line of `file` when one is named, else typed at the terminal
// after `prompt`. kExitOk, or the code with the error printed.
int ReadPassword(const std::string& file, const std::string& prompt, std::string* password);

// The signer that `args` describe: the key read (decrypted with its password when it is encrypted),
// the publisher, the channel, the sequence (default: the time of signing in seconds, so that one
// publisher's diffs always rise) and the time. kExitOk, or the code with the error printed.
int LoadSigner(const SignArgs& args, DiffSigner* signer);
// kExitOk when the signing options stand together: none of them without --sign (kExitUsage, printed).
int CheckSignArgs(const SignArgs& args);

// The keys trusted here (the user's and the machine's files, as the settings name them); a file that
// cannot be read or holds lines that are not keys is reported on standard error, never passed over
// unseen.
TrustedKeyList TrustedKeysHere();

// "signed by NAME (key ID) channel C sequence N, DATE; trusted here as NAME2" or "...; the key is not
// trusted here", or "not signed".
std::string SignerLine(const SignerStanding& s);
// The same as JSON: {"signed": false} or {"signed": true, "publisher", "key_id", "channel",
// "sequence", "time", "trusted", "trusted_name"}.
nlohmann::json SignerJson(const SignerStanding& s);

}  // namespace quarvel::kmd
