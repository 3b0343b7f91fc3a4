/*
 * Round-trips a signature record through EncodeSignatureRecord and DecodeSignatureRecord, and a
 * SignedBy through TrustedCommentOf and ParseTrustedComment. Decoding must refuse any cut, extra
 * byte or change of the record's structure. Parsing must accept only the exact text the writer
 * produces. The work is done on strings alone, with no files or keys.
 */
#include "engine/diff/signature_record.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// Each fixed field gets its own byte pattern, so a field decoded from the wrong offset fails its
// equality check below.
SignatureRecord Sample(const std::string& comment) {
  SignatureRecord r;
  for (std::size_t i = 0; i < r.keyId.size(); ++i) r.keyId[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (std::size_t i = 0; i < r.signature.size(); ++i) r.signature[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < r.globalSignature.size(); ++i) r.globalSignature[i] = static_cast<std::uint8_t>(255 - i);
  for (std::size_t i = 0; i < r.publicKey.size(); ++i) r.publicKey[i] = static_cast<std::uint8_t>(100 + i);
  r.trustedComment = comment;
  return r;
}

// Every cut and every change of the record's structure is refused; changes of the signed bytes
// decode, for the signatures to refuse.
TEST(SignatureRecord, DecodesOnlyOneWholeRecord) {
  const SignatureRecord sample = Sample("quarvel publisher=\"x\"");
  const std::string bytes = EncodeSignatureRecord(sample);
  // The layout is fixed parts of 74 + 32 + 2 bytes, then the comment, then a 64-byte global
  // signature, then the footer. For this 21-byte comment that is 108 + 21 + 64 +
  // kSignatureFooterSize.
  ASSERT_EQ(bytes.size(), 74 + 32 + 2 + sample.trustedComment.size() + 64 + kSignatureFooterSize);
  SignatureRecord read;
  ASSERT_TRUE(DecodeSignatureRecord(bytes, &read));
  EXPECT_EQ(read.keyId, sample.keyId);
  EXPECT_EQ(read.signature, sample.signature);
  EXPECT_EQ(read.publicKey, sample.publicKey);
  EXPECT_EQ(read.trustedComment, sample.trustedComment);
  EXPECT_EQ(read.globalSignature, sample.globalSignature);

  // Every strict prefix, the empty one included, must fail, so a cut record is never read as a
  // shorter whole one.
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeSignatureRecord(bytes.substr(0, n), &read)) << n;
  EXPECT_FALSE(DecodeSignatureRecord(bytes + "x", &read));
  EXPECT_FALSE(DecodeSignatureRecord("x" + bytes, &read));
  // For this sample the comment starts at 108 and the global signature at 108 + 21 = 129.
  const std::size_t comment = 74 + 32 + 2, global = comment + sample.trustedComment.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    // Bytes 2 to 105 and the 64 global-signature bytes are decoded as they stand. Bytes 0 and 1,
    // bytes 106 and 107, and the footer are structure, and flipping a bit there must fail.
    const bool signedBytes = (i >= 2 && i < 74 + 32) || (i >= global && i < global + 64);
    // A comment byte changed to another printable one is still a comment.
    const bool commentText = i >= comment && i < global;
    // Decoding is expected to succeed only for the signed bytes and the comment text.
    EXPECT_EQ(DecodeSignatureRecord(changed, &read), signedBytes || commentText) << i;
  }
  // Control characters and an overlong comment are never a trusted comment.
  EXPECT_FALSE(TrustedCommentFits(""));
  EXPECT_FALSE(TrustedCommentFits("a\nb"));
  EXPECT_FALSE(TrustedCommentFits("a\x7F"));
  // A comment of exactly kMaxTrustedComment bytes fits; one more byte does not.
  EXPECT_TRUE(TrustedCommentFits(std::string(kMaxTrustedComment, 'x')));
  EXPECT_FALSE(TrustedCommentFits(std::string(kMaxTrustedComment + 1, 'x')));
  EXPECT_TRUE(DecodeSignatureRecord(EncodeSignatureRecord(Sample(std::string(kMaxTrustedComment, 'x'))), &read));
  // The longest comment that fits gives the largest record, which MaxSignatureRecordSize must
  // match.
  EXPECT_EQ(EncodeSignatureRecord(Sample(std::string(kMaxTrustedComment, 'x'))).size(), MaxSignatureRecordSize());
}

TEST(SignatureRecord, TheTrustedCommentHasOneSpelling) {
  SignedBy by;
  by.publisher = "\xE6\x9C\xAC\xE7\xA4\xBE Head office";  // 本社 Head office (UTF-8)
  by.channel = "branch-menus.2026";
  by.sequence = 1765476000;
  by.time = 1765476000;
  // With seal bytes i * 7, the hex starts 00 07 0e 15, as the check below expects; keyId stays at
  // its default and prints as sixteen zeros.
  for (std::size_t i = 0; i < by.seal.size(); ++i) by.seal[i] = static_cast<std::uint8_t>(i * 7);
  const std::string text = TrustedCommentOf(by);
  // rfind with position 0 is a prefix test. Field order and quoting are fixed, and the UTF-8
  // publisher is kept verbatim.
  EXPECT_EQ(text.rfind("quarvel publisher=\"\xE6\x9C\xAC\xE7\xA4\xBE Head office\" channel=\"branch-menus.2026\" s", 0), 0u)
      << text;
  EXPECT_NE(text.find(" sequence=1765476000 time=2025-12-11T18:00:00Z key=0000000000000000 seal=00070e15"),
            std::string::npos)
      << text;
  SignedBy read;
  ASSERT_TRUE(ParseTrustedComment(text, &read));
  EXPECT_EQ(read.publisher, by.publisher);
  EXPECT_EQ(read.channel, by.channel);
  EXPECT_EQ(read.sequence, by.sequence);
  EXPECT_EQ(read.time, by.time);
  EXPECT_EQ(read.seal, by.seal);
  EXPECT_EQ(read.keyId, by.keyId);

  // The edges of each field.
  for (const std::int64_t t : {std::int64_t{0}, std::int64_t{951782400} /* 2000-02-29 */, std::int64_t{253402300799}}) {
    by.time = t;
    by.sequence = t == 0 ? UINT64_MAX : 0;
    // Three cases are tried: time 0 with the largest sequence, a leap day, and the upper edge of
    // time with sequence 0.
    ASSERT_TRUE(ParseTrustedComment(TrustedCommentOf(by), &read)) << t;
    EXPECT_EQ(read.time, t);
    EXPECT_EQ(read.sequence, by.sequence);
  }
  for (const char* name : {"", "a\"b", "a\\b", "tab\there"}) {
    by.publisher = name;
    // TrustedCommentOf refuses a field it cannot carry by returning an empty string.
    EXPECT_EQ(TrustedCommentOf(by), "") << name;
  }
  by.publisher = std::string(65, 'p');
  EXPECT_EQ(TrustedCommentOf(by), "");
  by.publisher = "p";
  // Unlike the publisher, a channel with a space, non-ASCII bytes or a slash is refused.
  for (const char* channel : {"", "two words", "\xE6\x9C\xAC", "x/y"}) {
    by.channel = channel;
    EXPECT_EQ(TrustedCommentOf(by), "") << channel;
  }
  by.channel = "main";
  by.time = -1;
  EXPECT_EQ(TrustedCommentOf(by), "");
  by.time = 0;
  by.sequence = 7;

  // Any other spelling of the same facts, or anything more or less, is no comment of ours.
  const std::string good = TrustedCommentOf(by);
  ASSERT_TRUE(ParseTrustedComment(good, &read));
  // The suffix from " seal=" to the end is used to drop or add a final hex digit.
  const std::string seal = good.substr(good.find(" seal="));
  const struct {
    std::string from, to;
  } edits[] = {
      {"sequence=7", "sequence=07"},   {"sequence=7", "sequence=+7"},  {"sequence=7", "sequence="},
      {"sequence=7", "sequence=18446744073709551616"},
      {"T00:00:00Z", "T00:00:60Z"},    {"1970-01-01", "1970-02-30"},   {"T00:00:00Z", "T00:00:00"},
      {"1970-01-01T", "1970-1-01T"},   {"channel=\"main\"", "channel=\"main\" "},
      {"quarvel ", "Quarvel "},        {" time=", "  time="},          {seal, seal.substr(0, seal.size() - 1)},
      {seal, seal + "0"},              {"seal=00", "seal=0A"},         {"key=00", "key=0a"},
      {"key=0000000000000000", "key=000000000000000"},
  };
  for (const auto& e : edits) {
    std::string text = good;
    const std::size_t at = text.find(e.from);
    // This check stops an edit whose source text is missing from passing without changing
    // anything.
    ASSERT_NE(at, std::string::npos) << e.from;
    text.replace(at, e.from.size(), e.to);
    EXPECT_FALSE(ParseTrustedComment(text, &read)) << text;
  }
  // A trailing space and an empty text are refused as well.
  EXPECT_FALSE(ParseTrustedComment(good + " ", &read));
  EXPECT_FALSE(ParseTrustedComment("", &read));
}

}  // namespace
}  // namespace quarvel
