// The checks and the cost mapping that both hosts share; the work itself is the host's library's.
#include "platform/signing_crypto.h"

#include <cstring>
#include <limits>

#include "platform/signing_crypto_host.h"

namespace quarvel {

namespace {

// The order of Ed25519's group, L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t kGroupOrder[32] = {0xED, 0xD3, 0xF5, 0x5C, 0x1A, 0x63, 0x12, 0x58, 0xD6, 0x9C, 0xF7,
                                          0xA2, 0xDE, 0xF9, 0xDE, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// True when the signature's S (its second half, little-endian) is below L: RFC 8032 refuses any other
// S, and the libraries do not all agree on doing so.
bool ScalarIsReduced(const Ed25519Signature& signature) {
  for (int i = 31; i >= 0; --i) {
    const std::uint8_t s = signature[32 + i];
    if (s != kGroupOrder[i]) return s < kGroupOrder[i];
  }
  return false;  // S == L
}

// The encodings of the eight points of small order (their y; y + p where that still fits), which
// libsodium (and so minisign) refuses as a key or as a signature's R: with them one signature can
// hold for every message. The sign bit (of x) is left out of the comparison.
constexpr std::uint8_t kSmallOrder[][32] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
};

bool HasSmallOrder(const std::uint8_t* point) {
  for (const auto& entry : kSmallOrder) {
    if (std::memcmp(point, entry, 31) == 0 && (point[31] & 0x7F) == entry[31]) return true;
  }
  return false;
}

// True when the point's y (its low 255 bits) is below p = 2^255 - 19.
bool IsReducedPoint(const std::uint8_t* point) {
  if ((point[31] & 0x7F) != 0x7F) return true;
  for (int i = 30; i > 0; --i) {
    if (point[i] != 0xFF) return true;
  }
  return point[0] < 0xED;
}

// The largest power of two not above `max`, at least 2, at most 2^63.
std::uint64_t PowerOfTwoWithin(std::uint64_t max) {
  unsigned log2 = 1;
  for (; log2 < 63; ++log2) {
    if ((std::uint64_t{1} << log2) > max / 2) break;
  }
  return std::uint64_t{1} << log2;
}

}  // namespace

bool Ed25519PublicKeyOf(const Ed25519Seed& seed, Ed25519PublicKey* key) {
  return signing_host::Ed25519PublicKeyOf(seed, key);
}

bool Ed25519Sign(const Ed25519Seed& seed, const void* message, std::size_t n, Ed25519Signature* signature) {
  return signing_host::Ed25519Sign(seed, message, n, signature);
}

bool Ed25519Verify(const Ed25519PublicKey& key, const void* message, std::size_t n,
                   const Ed25519Signature& signature) {
  return ScalarIsReduced(signature) && !HasSmallOrder(signature.data()) && IsReducedPoint(key.data()) &&
         !HasSmallOrder(key.data()) && signing_host::Ed25519Verify(key, message, n, signature);
}

bool Blake2b256Of(const void* data, std::size_t n, Blake2b256Digest* digest) {
  return signing_host::Blake2b256Of(data, n, digest);
}

bool Blake2b512Of(const void* data, std::size_t n, Blake2b512Digest* digest) {
  Blake2b512 b;
  b.Update(data, n);
  return b.Finish(digest);
}

ScryptCost ScryptCostFor(std::uint64_t opslimit, std::uint64_t memlimit) {
  ScryptCost cost;
  cost.r = 8;
  if (opslimit < 32768) opslimit = 32768;
  if (opslimit < memlimit / 32) {
    cost.p = 1;
    cost.n = PowerOfTwoWithin(opslimit / (4 * cost.r));
  } else {
    cost.n = PowerOfTwoWithin(memlimit / (128 * cost.r));
    std::uint64_t rp = (opslimit / 4) / cost.n;
    if (rp > 0x3fffffff) rp = 0x3fffffff;
    cost.p = static_cast<std::uint32_t>(rp) / cost.r;
  }
  return cost;
}

std::uint64_t ScryptMemory(const ScryptCost& cost) {
  const std::uint64_t block = 128 * std::uint64_t{cost.r};
  if (cost.n != 0 && block > std::numeric_limits<std::uint64_t>::max() / cost.n) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return block * cost.n;
}

bool ScryptCostAccepted(const ScryptCost& cost) {
  const bool power_of_two = cost.n >= 2 && (cost.n & (cost.n - 1)) == 0;
  return power_of_two && cost.r == 8 && cost.p >= 1 && cost.p <= kMaxScryptP && ScryptMemory(cost) <= kMaxScryptMemory;
}

bool Scrypt(const void* password, std::size_t password_n, const void* salt, std::size_t salt_n,
            const ScryptCost& cost, std::uint8_t* out, std::size_t out_n) {
  return ScryptCostAccepted(cost) && signing_host::Scrypt(password, password_n, salt, salt_n, cost, out, out_n);
}

}  // namespace quarvel
