/*
 * Reads, writes, makes and checks minisign signatures. The blob is "ED", an 8-byte key id and an
 * Ed25519 signature of the message's BLAKE2b-512 digest; a global signature covers that signature
 * plus the trusted comment. Reading checks only the frame, the lengths and the algorithm, and
 * VerifyMinisignSignature does the cryptographic checks. Making must fill the blob before it
 * builds the global message. The "Of" variants hash a whole message first, and
 * VerifyMinisignSignatureFile runs reading and then verifying.
 */
#include "engine/trust/minisign_signature.h"

#include <algorithm>
#include <vector>

#include "engine/trust/base64.h"

namespace quarvel {

namespace {

constexpr char kPrehashed[] = "ED";
constexpr char kLegacy[] = "Ed";
// The key id follows the two algorithm bytes. The signature starts at 2 + 8 = 10 and fills bytes
// 10 to 73 of the 74-byte blob.
constexpr std::size_t kKeyIdAt = 2;
constexpr std::size_t kSignatureAt = kKeyIdAt + 8;

// The algorithm's fault for the blob's first two bytes.
SignatureFault AlgorithmFault(const MinisignSignatureBlob& blob) {
  // The letters are ASCII, so comparing the char constants with the blob's unsigned bytes matches
  // them exactly.
  if (blob[0] == kPrehashed[0] && blob[1] == kPrehashed[1]) return SignatureFault::kNone;
  // The legacy form is told apart from an unknown one so that a caller can report it as such.
  if (blob[0] == kLegacy[0] && blob[1] == kLegacy[1]) return SignatureFault::kLegacy;
  return SignatureFault::kUnknownAlgorithm;
}

// What the global signature signs: the blob's signature, then the trusted comment's bytes.
std::string GlobalMessage(const MinisignSignature& signature) {
  // These are the 64 signature bytes from offset 10 to the end. The algorithm bytes and the key id
  // are not part of what the global signature covers.
  std::string m(signature.blob.begin() + kSignatureAt, signature.blob.end());
  return m + signature.trustedComment;
}

}  // namespace

MinisignKeyId SignatureKeyId(const MinisignSignature& signature) {
  MinisignKeyId id{};
  // Copies bytes 2 to 9 in their stored order; only KeyIdHex reverses them, for display.
  std::copy_n(signature.blob.begin() + kKeyIdAt, id.size(), id.begin());
  return id;
}

Ed25519Signature MessageSignature(const MinisignSignature& signature) {
  Ed25519Signature s{};
  std::copy_n(signature.blob.begin() + kSignatureAt, s.size(), s.begin());
  return s;
}

SignatureFault ReadMinisignSignature(const std::string& text, MinisignSignature* signature) {
  std::vector<std::string> lines;
  MinisignSignature read;
  if (!SplitMinisignLines(text, 4, &lines) || lines.size() != 4 ||
      !ReadCommentLine(lines[0], kUntrustedCommentPrefix, &read.untrustedComment) ||
      !ReadCommentLine(lines[2], kTrustedCommentPrefix, &read.trustedComment)) {
    return SignatureFault::kMalformed;
  }
  std::string blob;
  std::string global;
  if (!DecodeBase64(lines[1], &blob) || !DecodeBase64(lines[3], &global)) return SignatureFault::kNotBase64;
  // The decoded sizes must be exactly 74 and 64 bytes, because the copies below fill the fixed
  // arrays.
  if (blob.size() != read.blob.size() || global.size() != read.globalSignature.size()) {
    return SignatureFault::kWrongLength;
  }
  std::copy(blob.begin(), blob.end(), read.blob.begin());
  std::copy(global.begin(), global.end(), read.globalSignature.begin());
  const SignatureFault fault = AlgorithmFault(read.blob);
  // The caller's signature is overwritten only on kNone; every earlier return leaves it as it was.
  if (fault != SignatureFault::kNone) return fault;
  *signature = read;
  return SignatureFault::kNone;
}

// Nothing is checked here. Comments that IsOneLineComment accepts, as made or read ones are, keep
// the output to four lines.
std::string WriteMinisignSignature(const MinisignSignature& signature) {
  return kUntrustedCommentPrefix + signature.untrustedComment + "\n" +
         EncodeBase64(signature.blob.data(), signature.blob.size()) + "\n" + kTrustedCommentPrefix +
         signature.trustedComment + "\n" +
         EncodeBase64(signature.globalSignature.data(), signature.globalSignature.size()) + "\n";
}

SignatureFault MakeMinisignSignature(const MinisignSecretKey& key, const Blake2b512Digest& message_digest,
                                     const std::string& trusted_comment, const std::string& untrusted_comment,
                                     MinisignSignature* signature) {
  // Both comments are checked before any signing, so a bad comment costs no crypto work.
  if (!IsOneLineComment(trusted_comment) || !IsOneLineComment(untrusted_comment)) return SignatureFault::kMalformed;
  MinisignSignature made;
  made.untrustedComment = untrusted_comment;
  made.trustedComment = trusted_comment;
  made.blob[0] = kPrehashed[0];
  made.blob[1] = kPrehashed[1];
  std::copy(key.id.begin(), key.id.end(), made.blob.begin() + kKeyIdAt);
  Ed25519Signature s{};
  // The 64-byte digest is what gets signed, never the message itself.
  if (!Ed25519Sign(key.seed, message_digest.data(), message_digest.size(), &s)) return SignatureFault::kHostFailure;
  std::copy(s.begin(), s.end(), made.blob.begin() + kSignatureAt);
  const std::string global = GlobalMessage(made);
  // The caller's signature is written only after both signings succeed.
  if (!Ed25519Sign(key.seed, global.data(), global.size(), &made.globalSignature)) return SignatureFault::kHostFailure;
  *signature = made;
  return SignatureFault::kNone;
}

SignatureFault MakeMinisignSignatureOf(const MinisignSecretKey& key, const std::string& message,
                                       const std::string& trusted_comment, const std::string& untrusted_comment,
                                       MinisignSignature* signature) {
  Blake2b512Digest digest{};
  if (!Blake2b512Of(message.data(), message.size(), &digest)) return SignatureFault::kHostFailure;
  return MakeMinisignSignature(key, digest, trusted_comment, untrusted_comment, signature);
}

SignatureFault VerifyMinisignSignature(const MinisignPublicKey& key, const Blake2b512Digest& message_digest,
                                       const MinisignSignature& signature) {
  // The trusted comment is checked again, since the signature may come from a stored record rather
  // than ReadMinisignSignature. The untrusted comment is never checked.
  if (!IsOneLineComment(signature.trustedComment)) return SignatureFault::kMalformed;
  const SignatureFault fault = AlgorithmFault(signature.blob);
  if (fault != SignatureFault::kNone) return fault;
  // This is a cheap id comparison before any crypto work. A matching id alone proves nothing; the
  // verifications below do.
  if (SignatureKeyId(signature) != key.id) return SignatureFault::kOtherKey;
  // A false verification may also be a failed library; the two are not told apart.
  if (!Ed25519Verify(key.key, message_digest.data(), message_digest.size(), MessageSignature(signature))) {
    return SignatureFault::kWrongSignature;
  }
  // The global signature is checked only after the message signature has passed.
  const std::string global = GlobalMessage(signature);
  if (!Ed25519Verify(key.key, global.data(), global.size(), signature.globalSignature)) {
    return SignatureFault::kWrongGlobalSignature;
  }
  return SignatureFault::kNone;
}

SignatureFault VerifyMinisignSignatureOf(const MinisignPublicKey& key, const std::string& message,
                                         const MinisignSignature& signature) {
  Blake2b512Digest digest{};
  if (!Blake2b512Of(message.data(), message.size(), &digest)) return SignatureFault::kHostFailure;
  return VerifyMinisignSignature(key, digest, signature);
}

SignatureFault VerifyMinisignSignatureFile(const MinisignPublicKey& key, const std::string& message,
                                           const std::string& text, MinisignSignature* read) {
  MinisignSignature signature;
  const SignatureFault fault = ReadMinisignSignature(text, &signature);
  if (fault != SignatureFault::kNone) return fault;
  // `read` is filled whenever the text parsed, even if verification then fails.
  if (read != nullptr) *read = signature;
  return VerifyMinisignSignatureOf(key, message, signature);
}

}  // namespace quarvel
