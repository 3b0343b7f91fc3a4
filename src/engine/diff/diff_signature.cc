/*
 * Signs a seal in two Ed25519 steps: first over the seal's BLAKE2b-512 digest, then over that
 * signature followed by the trusted comment. The comment names the seal by the SHA-256 body digest
 * from its footer and names the key id; VerifySignedSeal compares both with the seal and the
 * record only after both signatures verify.
 */
#include "engine/diff/diff_signature.h"

#include <cstring>

#include "engine/diff/diff_seal.h"

namespace quarvel {

namespace {

// The seal's body digest, as its footer holds it.
bool SealDigest(const std::string& seal, Sha256Digest* digest) {
  if (seal.size() < kSealFooterSize) return false;
  // The footer begins with the body digest, so its first bytes are copied straight out.
  std::memcpy(digest->data(), seal.data() + seal.size() - kSealFooterSize, digest->size());
  return true;
}

// What the global signature signs: the message signature, then the trusted comment.
std::string GlobalMessage(const Ed25519Signature& signature, const std::string& comment) {
  return std::string(reinterpret_cast<const char*>(signature.data()), signature.size()) + comment;
}

}  // namespace

bool SignSeal(const std::string& seal, const DiffSigner& signer, std::string* record) {
  SignedBy by = signer.by;
  by.keyId = signer.keyId;
  if (!SealDigest(seal, &by.seal)) return false;
  SignatureRecord r;
  r.keyId = signer.keyId;
  r.publicKey = signer.publicKey;
  r.trustedComment = TrustedCommentOf(by);
  // An empty comment is taken as one that could not be made.
  if (r.trustedComment.empty() || !TrustedCommentFits(r.trustedComment)) return false;
  Blake2b512Digest digest{};
  Ed25519Signature signature{}, global{};
  if (!Blake2b512Of(seal.data(), seal.size(), &digest) ||
      !Ed25519Sign(signer.seed, digest.data(), digest.size(), &signature)) {
    return false;
  }
  // The global signature binds the comment to the message signature: changing either breaks it.
  const std::string globalMessage = GlobalMessage(signature, r.trustedComment);
  if (!Ed25519Sign(signer.seed, globalMessage.data(), globalMessage.size(), &global)) return false;
  r.signature = signature;
  r.globalSignature = global;
  *record = EncodeSignatureRecord(r);
  return true;
}

SignatureVerdict VerifySignedSeal(const std::string& seal, const SignatureRecord& record, SignedBy* by) {
  Blake2b512Digest digest{};
  // A failed hash is told apart from a bad signature.
  if (!Blake2b512Of(seal.data(), seal.size(), &digest)) return SignatureVerdict::kHostFailed;
  const Ed25519Signature signature = record.signature;
  if (!Ed25519Verify(record.publicKey, digest.data(), digest.size(), signature)) return SignatureVerdict::kBroken;
  const std::string globalMessage = GlobalMessage(signature, record.trustedComment);
  if (!Ed25519Verify(record.publicKey, globalMessage.data(), globalMessage.size(), record.globalSignature)) {
    return SignatureVerdict::kBroken;
  }
  SignedBy said;
  Sha256Digest sealDigest{};
  // The signatures only show that the key signed this comment; the comment must also name this
  // seal and the record's key id. by is written only on kGood.
  if (!ParseTrustedComment(record.trustedComment, &said) || !SealDigest(seal, &sealDigest) || said.seal != sealDigest ||
      said.keyId != record.keyId) {
    return SignatureVerdict::kNotOurs;
  }
  *by = said;
  return SignatureVerdict::kGood;
}

}  // namespace quarvel
