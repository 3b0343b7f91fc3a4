// A minisign secret key file: an untrusted comment line, then one line of base64 of 158 bytes:
//   "Ed"          the signature algorithm, Ed25519
//   "Sc" or 0 0   the key derivation: scrypt from a password, or none (an unencrypted key)
//   "B2"          the checksum's algorithm, BLAKE2b-256
//   salt          32 bytes, scrypt's
//   opslimit      u64 little-endian  } scrypt's cost, through ScryptCostFor
//   memlimit      u64 little-endian  }
//   104 bytes     key id 8, secret key 64 (the Ed25519 seed 32, its public key 32), checksum 32 =
//                 BLAKE2b-256("Ed" || key id || secret key); when encrypted, XORed with the first 104
//                 bytes that scrypt derives from the password and the salt.
// An unencrypted key as minisign 0.11 writes it (-W) has salt, limits and checksum all zero: such a
// key is read with its checksum unchecked. Every key read must hold the public key of its seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_text.h"
#include "platform/signing_crypto.h"

namespace quarvel {

constexpr std::size_t kMinisignSecretKeySize = 2 + 2 + 2 + 32 + 8 + 8 + 104;

// A key pair: its secret seed is wiped when the object goes.
struct MinisignSecretKey {
  MinisignKeyId id{};
  Ed25519Seed seed;
  Ed25519PublicKey publicKey{};
};

// The public half, to give away.
MinisignPublicKey PublicPart(const MinisignSecretKey& key);

// scrypt's limits as a key stores them; minisign's own (-G): 2^25 operations and 1 GiB of memory,
// which cost about 3 s on this kind of machine, and the same again for each use of the key.
struct MinisignKdfLimits {
  std::uint64_t opslimit = 0;
  std::uint64_t memlimit = 0;
};
constexpr MinisignKdfLimits kMinisignKdfLimits{33554432, 1073741824};

enum class SecretKeyFault {
  kNone,
  kMalformed,         // not one untrusted comment line and one key line
  kNotBase64,         // the key line is not strict base64
  kWrongLength,       // its bytes are not 158
  kWrongAlgorithm,    // the signature algorithm is not "Ed" or the checksum's not "B2"
  kUnknownKdf,        // the key derivation is neither "Sc" nor none
  kPasswordNeeded,    // an encrypted key and no password
  kKdfTooCostly,      // scrypt's cost from the limits is outside what Scrypt accepts (p = 0 included)
  kChecksumMismatch,  // the checksum is not the key's: a wrong password, or a damaged key
  kKeyMismatch,       // the public key in the file is not the seed's
  kHostFailure,       // the crypto library failed
};

// Whether the key in `text` is encrypted, for a caller that asks for a password only when one is
// needed. Checks the file as far as it can without a password.
SecretKeyFault ProbeMinisignSecretKey(const std::string& text, bool* encrypted);

// Reads a key with `password` (CP932 or any bytes, as minisign takes them; nullptr: none given, which
// suits an unencrypted key only; a password given for an unencrypted key is not used). Decrypting
// takes scrypt's time and memory (see MinisignKdfLimits). Every intermediate copy of the secret is
// wiped; `text` itself is the caller's.
SecretKeyFault ReadMinisignSecretKey(const std::string& text, const std::string* password, MinisignSecretKey* key);

// A new key pair: a random key id and seed. False when the host's random source or library failed.
bool MakeMinisignKeyPair(MinisignSecretKey* key);

// The key's file, encrypted with `password` under `limits` with a random salt; or unencrypted
// (password nullptr), with kdf bytes, salt and limits zero and the checksum computed. "untrusted
// comment: " `comment` is its first line. False for a comment that is not one line, limits that
// Scrypt refuses, or a host failure; `text` is then untouched.
bool WriteMinisignSecretKey(const MinisignSecretKey& key, const std::string* password, const MinisignKdfLimits& limits,
                            const std::string& comment, std::string* text);

// The comment minisign gives its secret key files (0.11 gives it to an unencrypted one too).
constexpr char kDefaultSecretKeyComment[] = "minisign encrypted secret key";

}  // namespace quarvel
