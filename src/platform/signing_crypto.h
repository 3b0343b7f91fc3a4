// The primitives of signed diffs, from a well-kept library of each host: Ed25519, BLAKE2b, scrypt and
// secure random bytes. POSIX: libcrypto for all but BLAKE2b-256 (libcrypto 3.0 makes only the 64-byte
// form: its BLAKE2b ignores a digest size and its BLAKE2b MAC wants a key), libgcrypt for that one.
// Windows: libgcrypt for all, linked into the program.
//
// Every function may be called from two threads at once. Each returns false when the host library
// failed (it could not make a context, it ran out of memory); a false verification says only that the
// signature is not good. No function keeps a copy of a secret after it returns: what the libraries
// were given is freed by them, and our own buffers are wiped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarvel {

// Overwrites `n` bytes at `p` with zeros in a way the compiler may not leave out.
void WipeBytes(void* p, std::size_t n);

// A fixed block of secret bytes, wiped when it goes (also in every copy).
template <std::size_t N>
struct SecretBytes {
  std::array<std::uint8_t, N> bytes{};
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = default;
  SecretBytes& operator=(const SecretBytes&) = default;
  ~SecretBytes() { WipeBytes(bytes.data(), N); }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return N; }
};

// Ed25519 as RFC 8032 defines it (pure, not prehashed): the 32-byte seed is the secret key.
using Ed25519Seed = SecretBytes<32>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// The public key of `seed`.
bool Ed25519PublicKeyOf(const Ed25519Seed& seed, Ed25519PublicKey* key);
// The signature of the `n` bytes at `message` (n may be 0) by `seed`.
bool Ed25519Sign(const Ed25519Seed& seed, const void* message, std::size_t n, Ed25519Signature* signature);
// True only when `signature` is `key`'s signature of the message. Refused before the library sees
// them, as libsodium (minisign's library) refuses them, so that both hosts and minisign agree: an S
// that is not below the group order, a key or an R that is a point of small order, a key whose y is
// not below 2^255 - 19. On Windows also a key with a coordinate below 2^192, which libgcrypt 1.10.1
// cannot take (no key made from a seed is one but by odds of 2^-63).
bool Ed25519Verify(const Ed25519PublicKey& key, const void* message, std::size_t n,
                   const Ed25519Signature& signature);

using Blake2b512Digest = std::array<std::uint8_t, 64>;
using Blake2b256Digest = std::array<std::uint8_t, 32>;

// One unkeyed BLAKE2b-512 digest computed piece by piece, for inputs too large to hold at once. A host
// library that fails makes every later call a no-op and Finish false.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void Update(const void* data, std::size_t n);
  // The digest of everything given since the start or the last Finish; then starts afresh.
  bool Finish(Blake2b512Digest* digest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Unkeyed BLAKE2b digests of one buffer, 64 and 32 bytes long (RFC 7693; the 32-byte one is its own
// parameter set, not a cut of the 64-byte one).
bool Blake2b512Of(const void* data, std::size_t n, Blake2b512Digest* digest);
bool Blake2b256Of(const void* data, std::size_t n, Blake2b256Digest* digest);

// scrypt's cost (RFC 7914): N (a power of two, at least 2), r and p.
struct ScryptCost {
  std::uint64_t n = 0;
  std::uint32_t r = 0;
  std::uint32_t p = 0;
};

// The cost that libsodium's crypto_pwhash_scryptsalsa208sha256 derives from an operations limit and a
// memory limit (the two numbers a minisign secret key stores): r = 8; an operations limit below 32768
// counts as 32768. When it is below memlimit / 32: p = 1 and N is the largest power of two not above
// opslimit / (4 r). Otherwise N is the largest power of two not above memlimit / (128 r) and
// p = min((opslimit / 4) / N, 2^30 - 1) / r. N is at least 2 and at most 2^63.
ScryptCost ScryptCostFor(std::uint64_t opslimit, std::uint64_t memlimit);

// scrypt's working memory in bytes for `cost`: 128 r N (p blocks of 128 r more, which do not count).
// Saturates at UINT64_MAX.
std::uint64_t ScryptMemory(const ScryptCost& cost);

// The largest scrypt working memory that Scrypt accepts, and the largest p.
constexpr std::uint64_t kMaxScryptMemory = std::uint64_t{2} << 30;
constexpr std::uint32_t kMaxScryptP = 16;

// True for a cost that Scrypt takes: N = 2^k >= 2, r = 8, 1 <= p <= kMaxScryptP, at most
// kMaxScryptMemory of working memory. r is fixed because libgcrypt knows no other; the bounds keep a
// hostile key file from asking for more time or memory than a machine has.
bool ScryptCostAccepted(const ScryptCost& cost);

// Derives `out_n` bytes from a password and a salt with scrypt; false for a cost that is not
// accepted. The working memory is taken for the call and freed after it.
bool Scrypt(const void* password, std::size_t password_n, const void* salt, std::size_t salt_n,
            const ScryptCost& cost, std::uint8_t* out, std::size_t out_n);

// Fills `n` bytes at `out` from the host's cryptographically secure generator (libgcrypt ends the
// process rather than return bytes it could not make).
bool RandomBytes(void* out, std::size_t n);

}  // namespace quarvel
