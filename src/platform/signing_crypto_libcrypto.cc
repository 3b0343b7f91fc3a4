// Ed25519, BLAKE2b-512, scrypt and random bytes through libcrypto (OpenSSL 3). Its key objects hold
// the private key in memory that they clear when freed.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/signing_crypto.h"
#include "platform/signing_crypto_host.h"

namespace quarvel {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// libcrypto's calls take a pointer even for no bytes.
const unsigned char* Bytes(const void* p) {
  static const unsigned char kNone = 0;
  return p != nullptr ? static_cast<const unsigned char*>(p) : &kNone;
}

// A failed call leaves its reasons on the thread's error queue; we report only false, so they go.
bool Failed() {
  ERR_clear_error();
  return false;
}

Pkey PrivateKey(const Ed25519Seed& seed) {
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

}  // namespace

void WipeBytes(void* p, std::size_t n) {
  if (n > 0) OPENSSL_cleanse(p, n);
}

namespace signing_host {

bool Ed25519PublicKeyOf(const Ed25519Seed& seed, Ed25519PublicKey* key) {
  const Pkey pkey = PrivateKey(seed);
  std::size_t n = key->size();
  if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), key->data(), &n) != 1 || n != key->size()) return Failed();
  return true;
}

bool Ed25519Sign(const Ed25519Seed& seed, const void* message, std::size_t n, Ed25519Signature* signature) {
  const Pkey pkey = PrivateKey(seed);
  const MdCtx ctx(EVP_MD_CTX_new());
  // Ed25519 hashes the message itself: no digest is named, and the one-shot call is the only one.
  std::size_t length = signature->size();
  if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature->data(), &length, Bytes(message), n) != 1 || length != signature->size()) {
    return Failed();
  }
  return true;
}

bool Ed25519Verify(const Ed25519PublicKey& key, const void* message, std::size_t n,
                   const Ed25519Signature& signature) {
  const Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const MdCtx ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return Failed();
  // 1 is a good signature; 0 a bad one; below 0 a key that is no point of the curve.
  if (EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), Bytes(message), n) != 1) return Failed();
  return true;
}

bool Scrypt(const void* password, std::size_t password_n, const void* salt, std::size_t salt_n,
            const ScryptCost& cost, std::uint8_t* out, std::size_t out_n) {
  // libcrypto refuses to take more than `maxmem`: its working memory and its p blocks, exactly.
  const std::uint64_t maxmem = 128 * std::uint64_t{cost.r} * (cost.n + 2 + cost.p);
  if (EVP_PBE_scrypt(reinterpret_cast<const char*>(Bytes(password)), password_n, Bytes(salt), salt_n, cost.n, cost.r,
                     cost.p, maxmem, out, out_n) != 1) {
    return Failed();
  }
  return true;
}

}  // namespace signing_host

struct Blake2b512::State {
  MdCtx ctx{EVP_MD_CTX_new()};
  bool ok = false;
  void Start() { ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) == 1; }
};

Blake2b512::Blake2b512() : state_(new State) { state_->Start(); }

Blake2b512::~Blake2b512() = default;

void Blake2b512::Update(const void* data, std::size_t n) {
  if (state_->ok && n > 0) state_->ok = EVP_DigestUpdate(state_->ctx.get(), data, n) == 1;
}

bool Blake2b512::Finish(Blake2b512Digest* digest) {
  unsigned length = 0;
  const bool ok =
      state_->ok && EVP_DigestFinal_ex(state_->ctx.get(), digest->data(), &length) == 1 && length == digest->size();
  state_->Start();
  return ok || Failed();
}

bool RandomBytes(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  // RAND_bytes takes an int count.
  while (n > 0) {
    const std::size_t c = std::min<std::size_t>(n, INT_MAX);
    if (RAND_bytes(p, static_cast<int>(c)) != 1) return Failed();
    p += c;
    n -= c;
  }
  return true;
}

}  // namespace quarvel
