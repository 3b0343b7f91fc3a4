// A minisign signature file (.minisig), four lines:
//   "untrusted comment: " TEXT      not signed; anyone may change it
//   base64 of 74 bytes              "ED", key id 8, Ed25519 signature 64 of BLAKE2b-512(message)
//   "trusted comment: " TEXT        signed by the global signature
//   base64 of 64 bytes              the global signature: Ed25519 of (the 64-byte signature || TEXT)
// "Ed" in place of "ED" is the legacy form, whose signature is of the message itself: refused, so
// that every signature we accept costs one pass over the message whatever its size.
//
// Comments are at most kMaxCommentSize bytes and one line (no CR, LF or NUL), which we require of
// every signature we read and make. The pieces that another record may store are the blob, the
// trusted comment and the global signature: VerifyMinisignSignature checks them as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "engine/trust/minisign_text.h"
#include "platform/signing_crypto.h"

namespace quarvel {

constexpr std::size_t kMinisignSignatureBlobSize = 2 + 8 + 64;
using MinisignSignatureBlob = std::array<std::uint8_t, kMinisignSignatureBlobSize>;

struct MinisignSignature {
  std::string untrustedComment;
  MinisignSignatureBlob blob{};  // "ED" || key id || Ed25519(BLAKE2b-512(message))
  std::string trustedComment;
  Ed25519Signature globalSignature{};
};

// The blob's fields.
MinisignKeyId SignatureKeyId(const MinisignSignature& signature);
Ed25519Signature MessageSignature(const MinisignSignature& signature);

enum class SignatureFault {
  kNone,
  kMalformed,             // not the four lines, a comment line without its prefix, a comment not one line
  kNotBase64,             // a signature line is not strict base64
  kWrongLength,           // the blob is not 74 bytes or the global signature not 64
  kUnknownAlgorithm,      // the blob starts with neither "ED" nor "Ed"
  kLegacy,                // "Ed": the legacy signature of the message itself
  kOtherKey,              // the key id is not the public key's
  kWrongSignature,        // the signature is not the key's signature of this message
  kWrongGlobalSignature,  // the trusted comment was altered, or its signature is not the key's
  kHostFailure,           // the crypto library failed
};

// Reads the four lines into `signature`: the frame, the lengths and the algorithm, nothing more.
SignatureFault ReadMinisignSignature(const std::string& text, MinisignSignature* signature);
// The file's text, LF-ended lines; the comments must be one line (unchecked here).
std::string WriteMinisignSignature(const MinisignSignature& signature);

// Signs a message given by its BLAKE2b-512 digest (Blake2b512 for one too large to hold) or given
// whole. kMalformed for a comment that is not one line, kHostFailure when the library failed.
SignatureFault MakeMinisignSignature(const MinisignSecretKey& key, const Blake2b512Digest& message_digest,
                                     const std::string& trusted_comment, const std::string& untrusted_comment,
                                     MinisignSignature* signature);
SignatureFault MakeMinisignSignatureOf(const MinisignSecretKey& key, const std::string& message,
                                       const std::string& trusted_comment, const std::string& untrusted_comment,
                                       MinisignSignature* signature);

// Checks, in this order: the trusted comment is one line, the algorithm is "ED", the key id is the
// key's, the signature is of the message, the global signature is of signature and trusted comment.
// The untrusted comment is not looked at. A library that fails while verifying cannot be told from a
// bad signature: it reads as kWrongSignature or kWrongGlobalSignature (kHostFailure is only for a
// failed digest of the message).
SignatureFault VerifyMinisignSignature(const MinisignPublicKey& key, const Blake2b512Digest& message_digest,
                                       const MinisignSignature& signature);
SignatureFault VerifyMinisignSignatureOf(const MinisignPublicKey& key, const std::string& message,
                                         const MinisignSignature& signature);
// Reads the file's text and verifies it; `read` (may be nullptr) receives what was read.
SignatureFault VerifyMinisignSignatureFile(const MinisignPublicKey& key, const std::string& message,
                                           const std::string& text, MinisignSignature* read);

// The untrusted comment minisign gives its signatures.
constexpr char kDefaultSignatureComment[] = "signature from minisign secret key";

}  // namespace quarvel
