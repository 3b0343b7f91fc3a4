// minisign's public and secret key files: our writer and reader agree, every fault is named, and the
// secrets are checked against each other (checksum, public key of the seed).
#include <gtest/gtest.h>

#include <string>

#include "engine/trust/base64.h"
#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "fileio/coding.h"

namespace quarvel {
namespace {

// Limits that make scrypt cheap (N = 1024, 1 MiB): for round trips; minisign's own take 1 GiB.
constexpr MinisignKdfLimits kCheapLimits{32768, 16777216};

TEST(Base64, RoundTripsAndRefusesAnyNonCanonicalText) {
  for (std::size_t n = 0; n < 8; ++n) {
    // Passing n to std::string(const char*, size_t) takes the first n of the seven literal bytes,
    // NUL included, so lengths 0 through 7 cover every remainder mod 3 and so every padding case.
    // The literal is split after \x10 so the compiler does not read "\x10E" as one hex escape.
    const std::string bytes = std::string("\x00\xff\x10" "Ed\x80\x7f", n);
    std::string back;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes.data(), bytes.size()), &back));
    EXPECT_EQ(back, bytes);
  }
  // Three bytes fill one four-character group with no padding. Two bytes, as on the next line,
  // leave one '=' in the group.
  EXPECT_EQ(EncodeBase64("abc", 3), "YWJj");
  EXPECT_EQ(EncodeBase64("ab", 2), "YWI=");
  // out starts non-empty so that each refusal below must also clear it.
  std::string out = "left over";
  // The bad texts cover each kind of fault: a length not a multiple of four, padding before data
  // or data after padding, too much padding, a space, a newline, a character outside the standard
  // alphabet ('-'), and padding whose unused bits are not zero ("YR==", "YWJ=").
  for (const char* bad : {"YWJ", "YW=j", "YQ==YWJj", "Y===", "====", "YWI", "YW I=", "YWJ\n", "YWJ-", "YR==", "YWJ="}) {
    EXPECT_FALSE(DecodeBase64(bad, &out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
  // An empty text is valid base64 for zero bytes.
  EXPECT_TRUE(DecodeBase64("", &out));
}

// EXPECT is used rather than ASSERT because gtest's fatal assertions can only return from void
// functions.
MinisignSecretKey NewKey() {
  MinisignSecretKey key;
  EXPECT_TRUE(MakeMinisignKeyPair(&key));
  return key;
}

TEST(MinisignPublicKey, RoundTripsAsFileOrLineAndNamesEachFault) {
  const MinisignSecretKey secret = NewKey();
  const MinisignPublicKey key = PublicPart(secret);
  std::string file;
  ASSERT_TRUE(WriteMinisignPublicKey(key, DefaultPublicKeyComment(key.id), &file));
  // The written file is exactly two lines: a default comment that holds the key id in hex, then
  // the key line, each ending in "\n".
  EXPECT_EQ(file, "untrusted comment: minisign public key " + KeyIdHex(key.id) + "\n" + MinisignPublicKeyLine(key) + "\n");
  const std::string line = MinisignPublicKeyLine(key);
  // 56 characters is 42 raw bytes in base64 (42 / 3 * 4). The kWrongLength cases below use 43 and
  // 41 bytes.
  EXPECT_EQ(line.size(), 56u);
  EXPECT_EQ(line.substr(0, 2), "RW");  // "Ed" in base64, as every minisign key starts
  // The reader accepts a bare key line or a full file, with LF or CRLF ends and trailing blank
  // lines.
  for (const std::string& text : {file, line, line + "\n", line + "\r\n\r\n", "untrusted comment: x\r\n" + line}) {
    MinisignPublicKey read;
    ASSERT_EQ(ReadMinisignPublicKey(text, &read), PublicKeyFault::kNone) << text;
    EXPECT_EQ(read, key);
  }
  std::string bytes;
  ASSERT_TRUE(DecodeBase64(line, &bytes));
  const auto encoded = [](const std::string& b) { return EncodeBase64(b.data(), b.size()); };
  // Each text is one fault, and the reader must name that fault: not merely fail.
  const struct {
    std::string text;
    PublicKeyFault fault;
  } cases[] = {
      {"", PublicKeyFault::kMalformed},
      {"untrusted comment: only a comment\n", PublicKeyFault::kMalformed},
      {"comment: x\n" + line, PublicKeyFault::kMalformed},
      {file + line, PublicKeyFault::kMalformed},
      {"untrusted comment: " + std::string(kMaxCommentSize + 1, 'c') + "\n" + line, PublicKeyFault::kMalformed},
      {line.substr(1), PublicKeyFault::kNotBase64},
      {line + " ", PublicKeyFault::kNotBase64},
      {encoded(bytes + "x"), PublicKeyFault::kWrongLength},
      {encoded(bytes.substr(0, 41)), PublicKeyFault::kWrongLength},
      {encoded("ED" + bytes.substr(2)), PublicKeyFault::kWrongAlgorithm},
  };
  for (const auto& c : cases) {
    MinisignPublicKey read;
    EXPECT_EQ(ReadMinisignPublicKey(c.text, &read), c.fault) << c.text;
  }
  std::string untouched = "untouched";
  // A comment that would break the two-line layout is refused, and the output string is left as it
  // was.
  EXPECT_FALSE(WriteMinisignPublicKey(key, "two\nlines", &untouched));
  EXPECT_EQ(untouched, "untouched");
}

TEST(MinisignSecretKey, RoundTripsEncryptedOrNotAndKnowsTheSeedsPublicKey) {
  const MinisignSecretKey key = NewKey();
  Ed25519PublicKey derived{};
  // The stored public key must equal the one derived from the seed, which is the pairing the
  // reader later checks with kKeyMismatch.
  ASSERT_TRUE(Ed25519PublicKeyOf(key.seed, &derived));
  EXPECT_EQ(derived, key.publicKey);
  const std::string password = "pass\x82\xa0word";  // CP932 bytes, as a front end gives them
  for (const std::string* pw : {static_cast<const std::string*>(nullptr), &password}) {
    std::string text;
    ASSERT_TRUE(WriteMinisignSecretKey(key, pw, kCheapLimits, kDefaultSecretKeyComment, &text));
    // Both forms share this header line; the 'R' is the first character of the base64 line.
    EXPECT_EQ(text.substr(0, 50), "untrusted comment: minisign encrypted secret key\nR");
    // The flag starts at the opposite of the expected answer, so the probe passes only if it
    // writes the flag.
    bool encrypted = pw == nullptr;
    ASSERT_EQ(ProbeMinisignSecretKey(text, &encrypted), SecretKeyFault::kNone);
    EXPECT_EQ(encrypted, pw != nullptr);
    MinisignSecretKey read;
    ASSERT_EQ(ReadMinisignSecretKey(text, pw, &read), SecretKeyFault::kNone);
    EXPECT_EQ(read.id, key.id);
    EXPECT_EQ(read.seed.bytes, key.seed.bytes);
    EXPECT_EQ(read.publicKey, key.publicKey);
    // A password given for an unencrypted key is not used.
    if (pw == nullptr) {
      // This read succeeds, which shows the extra password is neither required nor used to
      // decrypt.
      EXPECT_EQ(ReadMinisignSecretKey(text, &password, &read), SecretKeyFault::kNone);
    }
  }
}

// The decoded bytes of a key file, changed by `edit`, as a key file again.
std::string Edited(const std::string& text, void (*edit)(std::string*)) {
  // The base64 body runs from after the first newline to just before the file's final "\n". This
  // assumes the file ends with exactly one newline.
  const std::size_t eol = text.find('\n');
  std::string bytes;
  EXPECT_TRUE(DecodeBase64(text.substr(eol + 1, text.size() - eol - 2), &bytes));
  edit(&bytes);
  // Only the body changes; the original comment line is kept, so each case tests one fault.
  return text.substr(0, eol + 1) + EncodeBase64(bytes.data(), bytes.size()) + "\n";
}

TEST(MinisignSecretKey, NamesEachFault) {
  const MinisignSecretKey key = NewKey();
  const std::string password = "right";
  std::string plain;
  std::string encrypted;
  ASSERT_TRUE(WriteMinisignSecretKey(key, nullptr, kCheapLimits, "k", &plain));
  ASSERT_TRUE(WriteMinisignSecretKey(key, &password, kCheapLimits, "k", &encrypted));
  const std::string wrong = "wrong";
  const struct {
    std::string text;
    const std::string* password;
    SecretKeyFault fault;
  } cases[] = {
      {plain.substr(plain.find('\n') + 1), nullptr, SecretKeyFault::kMalformed},
      {plain + "more\n", nullptr, SecretKeyFault::kMalformed},
      {"untrusted comment: k\n!" + plain.substr(plain.find('\n') + 2), nullptr, SecretKeyFault::kNotBase64},
      {Edited(plain, [](std::string* b) { b->pop_back(); }), nullptr, SecretKeyFault::kWrongLength},
      {Edited(plain, [](std::string* b) { (*b)[1] = 'D'; }), nullptr, SecretKeyFault::kWrongAlgorithm},
      {Edited(plain, [](std::string* b) { (*b)[5] = '3'; }), nullptr, SecretKeyFault::kWrongAlgorithm},
      {Edited(plain, [](std::string* b) { (*b)[2] = 'A'; }), nullptr, SecretKeyFault::kUnknownKdf},
      {encrypted, nullptr, SecretKeyFault::kPasswordNeeded},
      {encrypted, &wrong, SecretKeyFault::kChecksumMismatch},
      // 2^40 operations with 16 MiB: p would be far above 16.
      {Edited(encrypted, [](std::string* b) { (*b)[38 + 5] = 1; }), &password, SecretKeyFault::kKdfTooCostly},
      // 1 TiB of memory asked for.
      {Edited(encrypted, [](std::string* b) { (*b)[46 + 5] = 1; (*b)[38 + 5] = 1; }), &password,
       SecretKeyFault::kKdfTooCostly},
      // A changed seed, with or without encryption: the checksum tells.
      {Edited(plain, [](std::string* b) { (*b)[54 + 8] ^= 1; }), nullptr, SecretKeyFault::kChecksumMismatch},
      {Edited(encrypted, [](std::string* b) { (*b)[54 + 8] ^= 1; }), &password, SecretKeyFault::kChecksumMismatch},
  };
  for (const auto& c : cases) {
    MinisignSecretKey read;
    EXPECT_EQ(ReadMinisignSecretKey(c.text, c.password, &read), c.fault) << c.text;
  }
  bool is_encrypted = false;
  // The probe needs no password, yet it still reports a cost beyond the limits and bad base64.
  // These are cases[9] and cases[2] of the table above.
  EXPECT_EQ(ProbeMinisignSecretKey(cases[9].text, &is_encrypted), SecretKeyFault::kKdfTooCostly);
  EXPECT_EQ(ProbeMinisignSecretKey(cases[2].text, &is_encrypted), SecretKeyFault::kNotBase64);

  // A seed whose public key was not written beside it, with a checksum that fits: only an unencrypted
  // key can be made so by hand, and then its zero checksum (as minisign -W writes) passes too.
  const std::string mismatched = Edited(plain, [](std::string* b) {
    (*b)[54 + 40] ^= 1;
    // This zeroes the last 32 bytes, the checksum the comment above refers to.
    std::fill(b->end() - 32, b->end(), '\0');
  });
  MinisignSecretKey read;
  EXPECT_EQ(ReadMinisignSecretKey(mismatched, nullptr, &read), SecretKeyFault::kKeyMismatch);
  const std::string zero_checksum = Edited(plain, [](std::string* b) { std::fill(b->end() - 32, b->end(), '\0'); });
  EXPECT_EQ(ReadMinisignSecretKey(zero_checksum, nullptr, &read), SecretKeyFault::kNone);
  EXPECT_EQ(read.seed.bytes, key.seed.bytes);

  std::string untouched = "untouched";
  // The writer refuses KDF limits it would not itself read back (2^31 operations with 1 MiB). It
  // also refuses a comment holding "\r". Neither refusal touches the output.
  EXPECT_FALSE(WriteMinisignSecretKey(key, &password, MinisignKdfLimits{1u << 31, 1u << 20}, "k", &untouched));
  EXPECT_FALSE(WriteMinisignSecretKey(key, nullptr, kCheapLimits, "a\rb", &untouched));
  EXPECT_EQ(untouched, "untouched");
}

// Each call draws a fresh random key, so id, seed and public key must all differ between two keys.
TEST(MinisignSecretKey, NewKeysDiffer) {
  const MinisignSecretKey a = NewKey();
  const MinisignSecretKey b = NewKey();
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.seed.bytes, b.seed.bytes);
  EXPECT_NE(a.publicKey, b.publicKey);
}

}  // namespace
}  // namespace quarvel
