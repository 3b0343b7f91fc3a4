// BLAKE2b-256 through libgcrypt on both hosts: libcrypto 3.0 has no unkeyed BLAKE2b of another length
// than 64 bytes. Its input is often secret (a key's checksum), so the context lives in libgcrypt's
// secure memory, which it wipes on release.
#include <gcrypt.h>

#include <cstring>
#include <memory>

#include "platform/signing_crypto_gcrypt_start.h"
#include "platform/signing_crypto_host.h"

namespace quarvel {
namespace signing_host {

namespace {

struct MdClose {
  void operator()(gcry_md_hd_t h) const { gcry_md_close(h); }
};

}  // namespace

bool Blake2b256Of(const void* data, std::size_t n, Blake2b256Digest* digest) {
  gcry_md_hd_t handle = nullptr;
  if (!StartGcrypt() || gcry_md_open(&handle, GCRY_MD_BLAKE2B_256, GCRY_MD_FLAG_SECURE) != 0) return false;
  const std::unique_ptr<gcry_md_handle, MdClose> guard(handle);
  if (n > 0) gcry_md_write(handle, data, n);
  const unsigned char* out = gcry_md_read(handle, GCRY_MD_BLAKE2B_256);
  if (out == nullptr) return false;
  std::memcpy(digest->data(), out, digest->size());
  return true;
}

}  // namespace signing_host
}  // namespace quarvel
