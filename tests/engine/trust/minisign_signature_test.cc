// minisign signature files made and verified by us: the text's frame, every fault named in the order
// the checks run, and the pieces that another record stores verifying as they are.
#include <gtest/gtest.h>

#include <string>

#include "engine/trust/base64.h"
#include "engine/trust/minisign_signature.h"
#include "support/test_data.h"

namespace quarvel {
namespace {

// Holds one signing's inputs and outputs: a key pair, a 100000-byte message, the signature made
// over it and that signature written as text.
struct Signed {
  MinisignSecretKey key;
  MinisignPublicKey pub;
  std::string message = Bytes(100000, 3);
  MinisignSignature signature;
  std::string text;
};

// Makes a new key pair on each call. NamesEachFault relies on two calls giving keys with different
// ids, since it expects kOtherKey for the second call's file.
Signed Sign(const std::string& trusted = "timestamp:1 file:update.kmd") {
  Signed s;
  // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; a failure
  // is reported and the test goes on with what was filled.
  EXPECT_TRUE(MakeMinisignKeyPair(&s.key));
  s.pub = PublicPart(s.key);
  EXPECT_EQ(MakeMinisignSignatureOf(s.key, s.message, trusted, "from a test", &s.signature), SignatureFault::kNone);
  s.text = WriteMinisignSignature(s.signature);
  return s;
}

TEST(MinisignSignature, RoundTripsThroughItsFileAndVerifies) {
  // The trusted comment is raw bytes rather than UTF-8, so the check on the third line shows the
  // writer stores them unchanged.
  const Signed s = Sign("\x8d\xb7\x95\xaa of update.kmd");  // CP932 in the trusted comment
  // The offsets of the first three LFs split the text into its four lines: untrusted comment,
  // base64 blob, trusted comment and base64 global signature.
  const std::size_t l1 = s.text.find('\n');
  const std::size_t l2 = s.text.find('\n', l1 + 1);
  const std::size_t l3 = s.text.find('\n', l2 + 1);
  EXPECT_EQ(s.text.substr(0, l1), "untrusted comment: from a test");
  EXPECT_EQ(s.text.substr(l1 + 1, 2), "RU");  // "ED" in base64
  EXPECT_EQ(s.text.substr(l2 + 1, l3 - l2 - 1), "trusted comment: \x8d\xb7\x95\xaa of update.kmd");
  // A 64-byte global signature takes ceil(64 / 3) = 22 groups of 4 characters, which is 88.
  EXPECT_EQ(s.text.size() - l3 - 1, 89u);  // 88 characters of base64 and a LF

  MinisignSignature read;
  ASSERT_EQ(VerifyMinisignSignatureFile(s.pub, s.message, s.text, &read), SignatureFault::kNone);
  EXPECT_EQ(read.trustedComment, s.signature.trustedComment);
  EXPECT_EQ(read.untrustedComment, "from a test");
  EXPECT_EQ(read.blob, s.signature.blob);
  EXPECT_EQ(read.globalSignature, s.signature.globalSignature);
  // The key id is read back from the blob, so it matches only if the blob came through decoding
  // intact.
  EXPECT_EQ(SignatureKeyId(read), s.key.id);

  // The same file with CR LF ends, without its last end, with blank lines after it.
  std::string crlf;
  // Every LF becomes CR LF, including the last one.
  for (const char c : s.text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Each of the three variants must read as the same four lines and verify.
  for (const std::string& text : {crlf, s.text.substr(0, s.text.size() - 1), s.text + "\n\r\n"}) {
    EXPECT_EQ(VerifyMinisignSignatureFile(s.pub, s.message, text, nullptr), SignatureFault::kNone);
  }
  // Signing a digest is signing the message; Ed25519 is deterministic.
  Blake2b512Digest digest{};
  // MakeMinisignSignature takes the BLAKE2b-512 digest instead of the message.
  ASSERT_TRUE(Blake2b512Of(s.message.data(), s.message.size(), &digest));
  MinisignSignature again;
  ASSERT_EQ(MakeMinisignSignature(s.key, digest, s.signature.trustedComment, "from a test", &again),
            SignatureFault::kNone);
  // Equal text means the signature over the digest is byte for byte the one made from the message.
  EXPECT_EQ(WriteMinisignSignature(again), s.text);
  EXPECT_EQ(VerifyMinisignSignature(s.pub, digest, again), SignatureFault::kNone);
}

TEST(MinisignSignature, PiecesStoredApartVerifyAsTheyAre) {
  const Signed s = Sign();
  // What a binary record keeps: 74 bytes, the comment's bytes, 64 bytes.
  const std::string blob(s.signature.blob.begin(), s.signature.blob.end());
  const std::string comment = s.signature.trustedComment;
  const std::string global(s.signature.globalSignature.begin(), s.signature.globalSignature.end());
  MinisignSignature rebuilt;
  // The copies fill the fixed arrays exactly, because each string was built from an array of the
  // same type.
  std::copy(blob.begin(), blob.end(), rebuilt.blob.begin());
  rebuilt.trustedComment = comment;
  std::copy(global.begin(), global.end(), rebuilt.globalSignature.begin());
  EXPECT_EQ(VerifyMinisignSignatureOf(s.pub, s.message, rebuilt), SignatureFault::kNone);
  // The blob still matches the message, but the global signature also covers the trusted comment.
  // A single added byte therefore fails only that check.
  rebuilt.trustedComment += " ";
  EXPECT_EQ(VerifyMinisignSignatureOf(s.pub, s.message, rebuilt), SignatureFault::kWrongGlobalSignature);
}

// The signature file with line `line` (0 to 3) replaced.
std::string WithLine(const std::string& text, int line, const std::string& replacement) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  // The replacement stops before the line's own LF, so the text keeps its frame. This relies on
  // every line, the last included, ending in LF.
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + replacement + text.substr(end);
}

std::string Base64Of(const std::string& bytes) { return EncodeBase64(bytes.data(), bytes.size()); }

TEST(MinisignSignature, NamesEachFault) {
  const Signed s = Sign();
  const Signed other = Sign();
  const std::string blob(s.signature.blob.begin(), s.signature.blob.end());
  const std::string global(s.signature.globalSignature.begin(), s.signature.globalSignature.end());
  // Flips one bit of byte 20. The expected kWrongSignature shows the algorithm and key-id checks
  // still pass, so only the Ed25519 check sees the change.
  std::string flipped = blob;
  flipped[20] ^= 0x40;
  // Each case breaks exactly one thing, so the fault returned is the first check that the case
  // trips.
  const struct {
    std::string text;
    SignatureFault fault;
  } cases[] = {
      {"", SignatureFault::kMalformed},
      {s.text.substr(0, s.text.rfind('\n', s.text.size() - 2) + 1), SignatureFault::kMalformed},  // three lines
      {s.text + "extra\n", SignatureFault::kMalformed},
      {WithLine(s.text, 0, "comment: x"), SignatureFault::kMalformed},
      {WithLine(s.text, 2, "trusted comment:x"), SignatureFault::kMalformed},
      {WithLine(s.text, 2, "trusted comment: " + std::string(kMaxCommentSize + 1, 't')), SignatureFault::kMalformed},
      {WithLine(s.text, 2, std::string("trusted comment: a\0b", 20)), SignatureFault::kMalformed},
      {std::string(kMaxMinisignFileSize + 1, '\n'), SignatureFault::kMalformed},
      {WithLine(s.text, 1, "!" + Base64Of(blob).substr(1)), SignatureFault::kNotBase64},
      {WithLine(s.text, 3, Base64Of(global).substr(1)), SignatureFault::kNotBase64},
      {WithLine(s.text, 1, Base64Of(blob + "x")), SignatureFault::kWrongLength},
      {WithLine(s.text, 3, Base64Of(global.substr(1))), SignatureFault::kWrongLength},
      {WithLine(s.text, 1, Base64Of("Sc" + blob.substr(2))), SignatureFault::kUnknownAlgorithm},
      {WithLine(s.text, 1, Base64Of("Ed" + blob.substr(2))), SignatureFault::kLegacy},
      {other.text, SignatureFault::kOtherKey},
      {WithLine(s.text, 1, Base64Of(flipped)), SignatureFault::kWrongSignature},
      {WithLine(s.text, 2, "trusted comment: timestamp:2 file:update.kmd"), SignatureFault::kWrongGlobalSignature},
      {WithLine(s.text, 3, Base64Of(std::string(other.signature.globalSignature.begin(),
                                                other.signature.globalSignature.end()))),
       SignatureFault::kWrongGlobalSignature},
  };
  // A failure prints the whole text that produced the wrong fault.
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyMinisignSignatureFile(s.pub, s.message, c.text, nullptr), c.fault) << c.text;
  }
  // Another message; the untrusted comment is nobody's.
  EXPECT_EQ(VerifyMinisignSignatureFile(s.pub, s.message + "x", s.text, nullptr), SignatureFault::kWrongSignature);
  // The untrusted comment is outside both signatures, so editing it still verifies.
  EXPECT_EQ(VerifyMinisignSignatureFile(s.pub, s.message, WithLine(s.text, 0, "untrusted comment: edited"), nullptr),
            SignatureFault::kNone);
  // Comments that cannot stand in a line are not signed.
  MinisignSignature made;
  // A comment containing LF or CR, or one longer than kMaxCommentSize, is refused in either place
  // before anything is signed.
  for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string(kMaxCommentSize + 1, 'c')}) {
    EXPECT_EQ(MakeMinisignSignatureOf(s.key, s.message, bad, "u", &made), SignatureFault::kMalformed);
    EXPECT_EQ(MakeMinisignSignatureOf(s.key, s.message, "t", bad, &made), SignatureFault::kMalformed);
  }
  // A comment of exactly kMaxCommentSize bytes is accepted, and so is an empty untrusted comment.
  // Writing them out and reading them back then verifies.
  EXPECT_EQ(MakeMinisignSignatureOf(s.key, s.message, std::string(kMaxCommentSize, 'c'), "", &made),
            SignatureFault::kNone);
  EXPECT_EQ(VerifyMinisignSignatureFile(s.pub, s.message, WriteMinisignSignature(made), nullptr), SignatureFault::kNone);
}

}  // namespace
}  // namespace quarvel
