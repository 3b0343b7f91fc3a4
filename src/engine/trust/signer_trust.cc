/*
 * Gathers trusted keys from several files in order and records each unreadable file or bad line as
 * a problem without stopping. It then rates a sealed, signed diff's key against the gathered list,
 * requiring both id and public key to match.
 */
#include "engine/trust/signer_trust.h"

#include "fileio/fileio.h"
#include "platform/platform.h"

namespace quarvel {

namespace {

// Caps a trusted-keys file at 1 MiB; a larger file counts as unreadable.
constexpr std::int64_t kMaxKeysFile = 1 << 20;

}  // namespace

TrustedKeyList ReadTrustedKeyFiles(const std::vector<std::string>& paths, std::vector<KeysFileProblem>* problems) {
  TrustedKeyList all;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::string text;
    const int r = ReadSmallFile(path, kMaxKeysFile, &text);
    // A missing file holds no keys and is not a problem.
    if (r == kPlatformNotFound) continue;
    if (r != 0) {
      problems->push_back({path, true, {}});
      continue;
    }
    TrustedKeyList one = ParseTrustedKeys(text);
    if (!one.badLines.empty()) problems->push_back({path, false, one.badLines});
    // A file's valid keys are kept even when some of its lines are bad.
    all.keys.insert(all.keys.end(), one.keys.begin(), one.keys.end());
  }
  return all;
}

SignerStanding StandingOf(const SealState& seal, const TrustedKeyList& keys) {
  SignerStanding s;
  // An unsealed or unsigned diff keeps the default kUnsigned with empty fields.
  if (!seal.sealed || !seal.signedDiff) return s;
  s.by = seal.signer;
  s.key.id = seal.signature.keyId;
  s.key.key = seal.signature.publicKey;
  const TrustedKey* known = FindTrustedKey(keys, s.key.id, s.key.key);
  s.trust = known != nullptr ? SignerTrust::kTrusted : SignerTrust::kUntrusted;
  if (known != nullptr) s.trustedName = known->name;
  return s;
}

}  // namespace quarvel
