// Signing a diff's seal and checking a signed one, in minisign's prehashed form (Ed25519 of the
// BLAKE2b-512 digest of the seal, then Ed25519 of that signature and the trusted comment). The record
// carries the signer's public key, so a check needs no key list: it says whether the record is a
// good signature of this seal by that key. Whether the key is trusted is asked elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/diff/signature_record.h"
#include "platform/signing_crypto.h"

namespace quarvel {

struct DiffSigner {
  std::array<std::uint8_t, 8> keyId{};
  Ed25519Seed seed;
  Ed25519PublicKey publicKey{};
  SignedBy by;  // publisher, channel, sequence and time; the seal's digest is filled in when signing
};

// The record's bytes that sign `seal`, the seal exactly as the diff holds it (body and footer). False
// when the seal is not one (too short for its footer), the trusted comment would not fit, or the
// crypto library failed.
bool SignSeal(const std::string& seal, const DiffSigner& signer, std::string* record);

enum class SignatureVerdict {
  kGood,       // a good signature of this seal by the record's key, and a trusted comment of ours
  kBroken,     // not the key's signature of this seal and comment: the diff or the record was changed
  kNotOurs,    // a good signature whose trusted comment is not one this program writes, or names
               // another seal or another key id than the record's
  kHostFailed, // the crypto library failed
};

// Checks `record` against `seal` (as SignSeal took it). On kGood, `by` holds what it says.
SignatureVerdict VerifySignedSeal(const std::string& seal, const SignatureRecord& record, SignedBy* by);

}  // namespace quarvel
