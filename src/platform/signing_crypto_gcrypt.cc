// Ed25519, BLAKE2b-512, scrypt and random bytes through libgcrypt, for Windows (which has no Ed25519
// of its own). Secrets reach the library only from its secure memory, so that the key objects it
// builds from them are secure too and wiped on release.
#include <gcrypt.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <memory>

#include "platform/signing_crypto.h"
#include "platform/signing_crypto_gcrypt_start.h"
#include "platform/signing_crypto_host.h"

namespace quarvel {

namespace {

struct SexpRelease {
  void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
struct CtxRelease {
  void operator()(gcry_ctx_t c) const { gcry_ctx_release(c); }
};
struct MpiRelease {
  void operator()(gcry_mpi_t m) const { gcry_mpi_release(m); }
};
struct GcryFree {
  void operator()(void* p) const { gcry_free(p); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpRelease>;
using Ctx = std::unique_ptr<gcry_context, CtxRelease>;
using Mpi = std::unique_ptr<gcry_mpi, MpiRelease>;

// libgcrypt's calls take a pointer even for no bytes.
const void* Bytes(const void* p) {
  static const unsigned char kNone = 0;
  return p != nullptr ? p : &kNone;
}

// The private key of `seed` as libgcrypt's S-expression, built from a copy in secure memory.
Sexp PrivateKey(const Ed25519Seed& seed) {
  if (!StartGcrypt()) return nullptr;
  const std::unique_ptr<void, GcryFree> secure(gcry_malloc_secure(seed.size()));
  if (!secure) return nullptr;
  std::memcpy(secure.get(), seed.data(), seed.size());
  gcry_sexp_t key = nullptr;
  if (gcry_sexp_build(&key, nullptr, "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))",
                      static_cast<int>(seed.size()), secure.get()) != 0) {
    return nullptr;
  }
  return Sexp(key);
}

// The `n` bytes of the data of `token` in `list` (its first element after the name); false when it is
// missing or has another length.
bool TokenBytes(gcry_sexp_t list, const char* token, std::uint8_t* out, std::size_t n) {
  const Sexp found(gcry_sexp_find_token(list, token, 0));
  if (!found) return false;
  std::size_t length = 0;
  const char* data = gcry_sexp_nth_data(found.get(), 1, &length);
  if (data == nullptr || length != n) return false;
  std::memcpy(out, data, n);
  return true;
}

// The message as libgcrypt's data for a pure Ed25519 signature.
Sexp MessageData(const void* message, std::size_t n) {
  gcry_sexp_t data = nullptr;
  if (gcry_sexp_build(&data, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))", static_cast<int>(n),
                      Bytes(message)) != 0) {
    return nullptr;
  }
  return Sexp(data);
}

Mpi HexMpi(const char* hex) {
  gcry_mpi_t m = nullptr;
  return Mpi(gcry_mpi_scan(&m, GCRYMPI_FMT_HEX, hex, 0, nullptr) == 0 ? m : nullptr);
}

Mpi NewMpi() { return Mpi(gcry_mpi_new(0)); }

// True when `key` is a point of the curve whose two coordinates are at least 2^192. libgcrypt 1.10.1
// aborts the process ("mulm_25519: different sizes") when it verifies against a point with a smaller
// coordinate: its fast field arithmetic expects four full limbs. No key made from a seed has one but
// by odds of about 2^-63; a damaged or hostile key file may. The point is decoded here as RFC 8032
// decodes it (5.1.3), with libgcrypt's plain big-number arithmetic, which has no such limit.
bool PointIsSafeToVerify(const Ed25519PublicKey& key) {
  // y is the key's low 255 bits, little-endian; the top bit is the sign of x.
  unsigned char y_bytes[32];
  for (std::size_t i = 0; i < 32; ++i) y_bytes[i] = key[31 - i];
  y_bytes[0] &= 0x7F;
  const bool x_odd = (key[31] & 0x80) != 0;
  gcry_mpi_t scanned = nullptr;
  if (gcry_mpi_scan(&scanned, GCRYMPI_FMT_USG, y_bytes, sizeof y_bytes, nullptr) != 0) return false;
  const Mpi y(scanned);
  const Mpi p = HexMpi("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED");
  const Mpi d = HexMpi("52036CEE2B6FFE738CC740797779E89800700A4D4141D8AB75EB4DCA135978A3");
  const Mpi root_exponent = HexMpi("0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE");  // (p + 3) / 8
  const Mpi sqrt_minus_one = HexMpi("2B8324804FC1DF0B2B4D00993DFBD7A72F431806AD2FE478C4EE1B274A0EA0B0");
  const Mpi one(gcry_mpi_set_ui(nullptr, 1));
  const Mpi y2 = NewMpi(), u = NewMpi(), v = NewMpi(), v_inverse = NewMpi(), x2 = NewMpi(), x = NewMpi(),
            check = NewMpi();
  if (!p || !d || !root_exponent || !sqrt_minus_one || !one || !y2 || !u || !v || !v_inverse || !x2 || !x || !check) {
    return false;
  }
  if (gcry_mpi_cmp(y.get(), p.get()) >= 0) return false;
  // x^2 = (y^2 - 1) / (d y^2 + 1); its root is x2^((p+3)/8), times sqrt(-1) where that squares to -x2.
  gcry_mpi_mulm(y2.get(), y.get(), y.get(), p.get());
  gcry_mpi_subm(u.get(), y2.get(), one.get(), p.get());
  gcry_mpi_mulm(v.get(), d.get(), y2.get(), p.get());
  gcry_mpi_addm(v.get(), v.get(), one.get(), p.get());
  if (gcry_mpi_invm(v_inverse.get(), v.get(), p.get()) == 0) return false;
  gcry_mpi_mulm(x2.get(), u.get(), v_inverse.get(), p.get());
  gcry_mpi_powm(x.get(), x2.get(), root_exponent.get(), p.get());
  gcry_mpi_mulm(check.get(), x.get(), x.get(), p.get());
  if (gcry_mpi_cmp(check.get(), x2.get()) != 0) {
    gcry_mpi_mulm(x.get(), x.get(), sqrt_minus_one.get(), p.get());
    gcry_mpi_mulm(check.get(), x.get(), x.get(), p.get());
    if (gcry_mpi_cmp(check.get(), x2.get()) != 0) return false;  // no point has this y
  }
  if (gcry_mpi_cmp_ui(x.get(), 0) == 0 && x_odd) return false;
  if ((gcry_mpi_test_bit(x.get(), 0) != 0) != x_odd) gcry_mpi_sub(x.get(), p.get(), x.get());
  return gcry_mpi_get_nbits(y.get()) > 192 && gcry_mpi_get_nbits(x.get()) > 192;
}

}  // namespace

void WipeBytes(void* p, std::size_t n) {
#ifdef _WIN32
  SecureZeroMemory(p, n);
#else
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n-- > 0) *v++ = 0;
#endif
}

namespace signing_host {

bool Ed25519PublicKeyOf(const Ed25519Seed& seed, Ed25519PublicKey* key) {
  const Sexp secret = PrivateKey(seed);
  gcry_ctx_t ctx = nullptr;
  if (!secret || gcry_mpi_ec_new(&ctx, secret.get(), nullptr) != 0) return false;
  const Ctx guard(ctx);
  // The point in its 32-byte encoding, computed from the seed as the key has no public part.
  const Mpi q(gcry_mpi_ec_get_mpi("q@eddsa", ctx, 1));
  unsigned bits = 0;
  const void* bytes = q && gcry_mpi_get_flag(q.get(), GCRYMPI_FLAG_OPAQUE) ? gcry_mpi_get_opaque(q.get(), &bits) : nullptr;
  if (bytes == nullptr || bits != 8 * key->size()) return false;
  std::memcpy(key->data(), bytes, key->size());
  return true;
}

bool Ed25519Sign(const Ed25519Seed& seed, const void* message, std::size_t n, Ed25519Signature* signature) {
  if (n > INT32_MAX) return false;
  const Sexp secret = PrivateKey(seed);
  const Sexp data = MessageData(message, n);
  gcry_sexp_t result = nullptr;
  if (!secret || !data || gcry_pk_sign(&result, data.get(), secret.get()) != 0) return false;
  const Sexp sig(result);
  // (sig-val (eddsa (r R) (s S))): R and S as their 32-byte encodings.
  return TokenBytes(sig.get(), "r", signature->data(), 32) && TokenBytes(sig.get(), "s", signature->data() + 32, 32);
}

bool Ed25519Verify(const Ed25519PublicKey& key, const void* message, std::size_t n,
                   const Ed25519Signature& signature) {
  if (n > INT32_MAX || !StartGcrypt() || !PointIsSafeToVerify(key)) return false;
  gcry_sexp_t pub = nullptr;
  gcry_sexp_t sig = nullptr;
  if (gcry_sexp_build(&pub, nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", 32, key.data()) != 0) {
    return false;
  }
  const Sexp pub_guard(pub);
  if (gcry_sexp_build(&sig, nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, signature.data(), 32,
                      signature.data() + 32) != 0) {
    return false;
  }
  const Sexp sig_guard(sig);
  const Sexp data = MessageData(message, n);
  return data && gcry_pk_verify(sig, data.get(), pub) == 0;
}

bool Scrypt(const void* password, std::size_t password_n, const void* salt, std::size_t salt_n,
            const ScryptCost& cost, std::uint8_t* out, std::size_t out_n) {
  // libgcrypt's scrypt has r = 8 built in; N is passed as its sub-algorithm, p as its iterations.
  return StartGcrypt() && gcry_kdf_derive(Bytes(password), password_n, GCRY_KDF_SCRYPT, static_cast<int>(cost.n),
                                          Bytes(salt), salt_n, cost.p, out_n, out) == 0;
}

}  // namespace signing_host

struct Blake2b512::State {
  gcry_md_hd_t handle = nullptr;
  bool ok = false;
  ~State() {
    if (handle != nullptr) gcry_md_close(handle);
  }
};

Blake2b512::Blake2b512() : state_(new State) {
  state_->ok = StartGcrypt() && gcry_md_open(&state_->handle, GCRY_MD_BLAKE2B_512, 0) == 0;
  if (!state_->ok) state_->handle = nullptr;
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::Update(const void* data, std::size_t n) {
  if (state_->ok && n > 0) gcry_md_write(state_->handle, data, n);
}

bool Blake2b512::Finish(Blake2b512Digest* digest) {
  if (!state_->ok) return false;
  const unsigned char* out = gcry_md_read(state_->handle, GCRY_MD_BLAKE2B_512);
  if (out != nullptr) std::memcpy(digest->data(), out, digest->size());
  gcry_md_reset(state_->handle);
  return out != nullptr;
}

bool RandomBytes(void* out, std::size_t n) {
  if (!StartGcrypt()) return false;
  if (n > 0) gcry_randomize(out, n, GCRY_VERY_STRONG_RANDOM);
  return true;
}

}  // namespace quarvel
