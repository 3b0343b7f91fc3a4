// Who signed a diff, and whether that signer is trusted here: the two trusted-keys files read, and a
// checked diff's signature looked up in them. The signature itself was checked with the diff
// (CheckDiffFile refuses one that does not verify); this says only what it is worth here.
#pragma once

#include <string>
#include <vector>

#include "engine/diff/diff_check.h"
#include "engine/trust/trusted_keys.h"

namespace quarvel {

// A trusted-keys file that could not be read, or holds lines that are not keys.
struct KeysFileProblem {
  std::string path;
  bool unreadable = false;    // it stands but cannot be read (or is too large for one)
  std::vector<int> badLines;  // when readable
};

// The keys of the files `paths` (a missing file holds none), in order; every problem in `problems`.
TrustedKeyList ReadTrustedKeyFiles(const std::vector<std::string>& paths, std::vector<KeysFileProblem>* problems);

enum class SignerTrust {
  kUnsigned,   // no signature (or no seal)
  kTrusted,    // signed by a key of the lists
  kUntrusted,  // signed, by a key that no list holds (or one whose id is listed with another key)
};

struct SignerStanding {
  SignerTrust trust = SignerTrust::kUnsigned;
  SignedBy by;              // what the signature says (kTrusted, kUntrusted)
  MinisignPublicKey key;    // the key that signed
  std::string trustedName;  // the name the list gives it (kTrusted)
};

// The standing of a diff that CheckDiffFile passed with `seal`.
SignerStanding StandingOf(const SealState& seal, const TrustedKeyList& keys);

// Whether a policy that requires signatures takes the diff: only one signed by a trusted key.
inline bool PolicyTakes(const SignerStanding& s, bool requireSignature) {
  return !requireSignature || s.trust == SignerTrust::kTrusted;
}

}  // namespace quarvel
