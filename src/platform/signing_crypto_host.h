// What each host's library supplies to signing_crypto.cc, which checks the arguments first (bounds,
// canonical forms) so that both hosts accept and refuse the same inputs. Not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/signing_crypto.h"

namespace quarvel {
namespace signing_host {

bool Ed25519PublicKeyOf(const Ed25519Seed& seed, Ed25519PublicKey* key);
bool Ed25519Sign(const Ed25519Seed& seed, const void* message, std::size_t n, Ed25519Signature* signature);
// `signature`'s S half is already known to be below the group order.
bool Ed25519Verify(const Ed25519PublicKey& key, const void* message, std::size_t n,
                   const Ed25519Signature& signature);
bool Blake2b256Of(const void* data, std::size_t n, Blake2b256Digest* digest);
// `cost` is within Scrypt's bounds (r = 8).
bool Scrypt(const void* password, std::size_t password_n, const void* salt, std::size_t salt_n,
            const ScryptCost& cost, std::uint8_t* out, std::size_t out_n);

}  // namespace signing_host
}  // namespace quarvel
