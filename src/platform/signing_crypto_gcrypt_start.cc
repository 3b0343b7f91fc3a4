#include "platform/signing_crypto_gcrypt_start.h"

#include <gcrypt.h>

namespace quarvel {

bool StartGcrypt() {
  // A function-local static is made once even when threads race for it.
  static const bool started = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    // Secure memory: the library keeps keys and digests of secrets there and wipes it on release. A
    // small pool that grows on demand (the growth is not locked against swapping, and the pool is not
    // locked where the host refuses it); no warnings on stderr about either.
    gcry_control(GCRYCTL_DISABLE_SECMEM_WARN, 0);
    gcry_control(GCRYCTL_AUTO_EXPAND_SECMEM, 32768u);
    gcry_control(GCRYCTL_INIT_SECMEM, 32768, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return started;
}

}  // namespace quarvel
