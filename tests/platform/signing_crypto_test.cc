// The signing primitives against published vectors (RFC 8032, RFC 7693, RFC 7914), and the cost that
// a minisign key's limits stand for. The same cases run on both hosts, against both libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/signing_crypto.h"
#include "support/test_data.h"

namespace quarvel {
namespace {

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}
template <typename A>
std::string Hex(const A& a) {
  return Hex(a.data(), a.size());
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}
template <typename A>
A ArrayOf(const std::string& hex) {
  A a{};
  const std::string bytes = Unhex(hex);
  EXPECT_EQ(bytes.size(), a.size());
  std::copy_n(bytes.begin(), std::min(bytes.size(), a.size()), a.data());
  return a;
}

struct Rfc8032Case {
  const char* seed;
  const char* public_key;
  const char* message;
  const char* signature;
};

// RFC 8032, 7.1, tests 1 to 3.
const Rfc8032Case kEd25519Cases[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, MakesAndChecksTheRfc8032Vectors) {
  for (const Rfc8032Case& c : kEd25519Cases) {
    SCOPED_TRACE(c.public_key);
    Ed25519Seed seed;
    seed.bytes = ArrayOf<std::array<std::uint8_t, 32>>(c.seed);
    const std::string message = Unhex(c.message);
    Ed25519PublicKey key{};
    ASSERT_TRUE(Ed25519PublicKeyOf(seed, &key));
    EXPECT_EQ(Hex(key), c.public_key);
    Ed25519Signature signature{};
    ASSERT_TRUE(Ed25519Sign(seed, message.data(), message.size(), &signature));
    EXPECT_EQ(Hex(signature), c.signature);
    EXPECT_TRUE(Ed25519Verify(key, message.data(), message.size(), signature));
  }
}

TEST(Ed25519, RefusesAnyChangeAndANonCanonicalS) {
  const Rfc8032Case& c = kEd25519Cases[2];
  const auto key = ArrayOf<Ed25519PublicKey>(c.public_key);
  const auto signature = ArrayOf<Ed25519Signature>(c.signature);
  const std::string message = Unhex(c.message);
  ASSERT_TRUE(Ed25519Verify(key, message.data(), message.size(), signature));
  // Another message, another key, every byte of the signature changed in turn.
  EXPECT_FALSE(Ed25519Verify(key, message.data(), 1, signature));
  EXPECT_FALSE(Ed25519Verify(ArrayOf<Ed25519PublicKey>(kEd25519Cases[1].public_key), message.data(), message.size(),
                             signature));
  for (std::size_t i = 0; i < signature.size(); ++i) {
    Ed25519Signature changed = signature;
    changed[i] ^= 0x01;
    EXPECT_FALSE(Ed25519Verify(key, message.data(), message.size(), changed)) << i;
  }
  // S + L is the same scalar in another form: RFC 8032 refuses it, and so do both hosts.
  const auto order = ArrayOf<std::array<std::uint8_t, 32>>(
      "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  Ed25519Signature wide = signature;
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = wide[32 + i] + order[i] + carry;
    wide[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(Ed25519Verify(key, message.data(), message.size(), wide));
  // Keys that are no point, points with a coordinate below 2^192 (libgcrypt 1.10.1 aborts on them),
  // and the identity fail cleanly: y = 2 (no point), y = 1 (the identity), y = p (not reduced), a
  // point with x below 50, one with x just below 2^192, and one with y just above 2^192 (which
  // libgcrypt takes).
  for (const char* hex : {"0200000000000000000000000000000000000000000000000000000000000000",
                          "0100000000000000000000000000000000000000000000000000000000000000",
                          "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                          "3126711e11ef574692935381d2cd2bbab5dd113c4010f91fd7c4dd7b12bf431a",
                          "e544523117b3333504cee996e49ff02f46f8fb1a4fae6695abda647e943b8ab2",
                          "0500000000000000000000000000000000000000000000000100000000000000"}) {
    EXPECT_FALSE(Ed25519Verify(ArrayOf<Ed25519PublicKey>(hex), message.data(), message.size(), signature)) << hex;
  }
  // A key of small order takes signatures that hold for many messages (for every one with the
  // identity): R of small order, S = 0. libcrypto alone takes them; minisign refuses them, so do we.
  for (const char* hex : {"0100000000000000000000000000000000000000000000000000000000000000",
                          "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
                          "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
    const auto small = ArrayOf<Ed25519PublicKey>(hex);
    Ed25519Signature forged{};
    forged[0] = 1;  // R = the identity
    EXPECT_FALSE(Ed25519Verify(small, message.data(), message.size(), forged)) << hex;
    EXPECT_FALSE(Ed25519Verify(small, "other", 5, forged)) << hex;
  }
}

TEST(WipeBytes, ClearsEveryByteAndNothingElse) {
  unsigned char buffer[40];
  std::fill(buffer, buffer + sizeof buffer, 0xA5);
  WipeBytes(buffer + 4, 32);
  EXPECT_TRUE(std::all_of(buffer + 4, buffer + 36, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(buffer[3], 0xA5);
  EXPECT_EQ(buffer[36], 0xA5);
  WipeBytes(nullptr, 0);
}

TEST(Blake2b, GivesTheStandardDigestsWholeOrPieceByPiece) {
  Blake2b512Digest d512{};
  ASSERT_TRUE(Blake2b512Of("abc", 3, &d512));  // RFC 7693, appendix A
  EXPECT_EQ(Hex(d512),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
  ASSERT_TRUE(Blake2b512Of(nullptr, 0, &d512));
  EXPECT_EQ(Hex(d512),
            "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
            "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");
  Blake2b256Digest d256{};
  ASSERT_TRUE(Blake2b256Of("abc", 3, &d256));
  EXPECT_EQ(Hex(d256), "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
  ASSERT_TRUE(Blake2b256Of(nullptr, 0, &d256));
  EXPECT_EQ(Hex(d256), "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");

  // A megabyte given in uneven pieces; the object starts afresh after Finish.
  const std::string data = Bytes(1 << 20, 7);
  Blake2b512Digest whole{};
  ASSERT_TRUE(Blake2b512Of(data.data(), data.size(), &whole));
  Blake2b512 b;
  b.Update("x", 1);
  ASSERT_TRUE(b.Finish(&d512));
  for (std::size_t at = 0, n = 1; at < data.size(); at += n, n = n * 3 + 1) {
    b.Update(data.data() + at, std::min(n, data.size() - at));
  }
  ASSERT_TRUE(b.Finish(&d512));
  EXPECT_EQ(d512, whole);
  ASSERT_TRUE(b.Finish(&d512));
  EXPECT_EQ(Hex(d512).substr(0, 16), "786a02f742015903");
}

TEST(Scrypt, GivesTheRfc7914VectorAndRefusesCostsOutOfBounds) {
  std::uint8_t out[64] = {};
  ASSERT_TRUE(Scrypt("password", 8, "NaCl", 4, ScryptCost{1024, 8, 16}, out, sizeof out));
  EXPECT_EQ(Hex(out, sizeof out),
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
  // N not a power of two or below 2, r other than 8, p of 0 or above 16, more than 2 GiB.
  for (const ScryptCost& cost : {ScryptCost{1000, 8, 1}, ScryptCost{1, 8, 1}, ScryptCost{0, 8, 1},
                                 ScryptCost{1024, 1, 1}, ScryptCost{1024, 8, 0}, ScryptCost{1024, 8, 17},
                                 ScryptCost{std::uint64_t{1} << 22, 8, 1}, ScryptCost{std::uint64_t{1} << 60, 8, 1}}) {
    EXPECT_FALSE(ScryptCostAccepted(cost)) << cost.n << " " << cost.r << " " << cost.p;
    EXPECT_FALSE(Scrypt("password", 8, "NaCl", 4, cost, out, sizeof out));
  }
  EXPECT_TRUE(ScryptCostAccepted(ScryptCost{std::uint64_t{1} << 21, 8, 16}));
  EXPECT_EQ(ScryptMemory(ScryptCost{std::uint64_t{1} << 20, 8, 1}), std::uint64_t{1} << 30);
  EXPECT_EQ(ScryptMemory(ScryptCost{std::uint64_t{1} << 63, 8, 1}), UINT64_MAX);
}

TEST(Scrypt, TakesTheCostThatLibsodiumDerivesFromAKeysLimits) {
  struct Case {
    std::uint64_t opslimit, memlimit, n;
    std::uint32_t p;
  };
  const Case cases[] = {
      {33554432, 1073741824, std::uint64_t{1} << 20, 1},   // minisign -G (libsodium's "sensitive")
      {524288, 16777216, std::uint64_t{1} << 14, 1},       // libsodium's "interactive"
      {32768, 16777216, 1024, 1},                          // few operations: N from them, p = 1
      {100000, 1 << 30, 2048, 1},                          // 100000 / 32 = 3125: N = 2048
      {1000, 1 << 30, 1024, 1},                            // below 32768 counts as 32768
      {std::uint64_t{1} << 30, 1 << 20, 1024, 32768},      // many operations, little memory: p grows
      {0, 0, 2, 512},                                      // N at least 2
      {UINT64_MAX, UINT64_MAX, std::uint64_t{1} << 53, 63},  // N within (2^64 - 1) / 1024
      {UINT64_MAX, 1 << 10, 2, 0x3fffffff / 8},            // r p at most 2^30 - 1
  };
  for (const Case& c : cases) {
    const ScryptCost cost = ScryptCostFor(c.opslimit, c.memlimit);
    EXPECT_EQ(cost.n, c.n) << c.opslimit << " " << c.memlimit;
    EXPECT_EQ(cost.r, 8u);
    EXPECT_EQ(cost.p, c.p) << c.opslimit << " " << c.memlimit;
  }
}

TEST(RandomBytes, FillsEveryByteWithFreshValues) {
  std::array<std::uint8_t, 64> a{};
  std::array<std::uint8_t, 64> b{};
  ASSERT_TRUE(RandomBytes(a.data(), a.size()));
  ASSERT_TRUE(RandomBytes(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, (std::array<std::uint8_t, 64>{}));
  EXPECT_TRUE(RandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace quarvel
