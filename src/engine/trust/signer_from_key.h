// The signer of a diff made from a secret key that has been read: who it names and when, by the rules
// that kmd and the creation dialog share. Reading the key (and asking its password) is the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/diff/diff_signature.h"
#include "engine/trust/minisign_secret_key.h"

namespace quarvel {

// What the signature says beside the key, as the user chose it.
struct SignerChoice {
  std::string publisher;         // UTF-8; empty: the key file's name without its directory and extension
  std::string channel = "main";
  std::uint64_t sequence = 0;
  bool sequenceGiven = false;    // false: the time of signing in seconds, so one publisher's diffs rise
};

enum class SignerFault {
  kNone,
  kPublisherName,  // the publisher's name does not fit a trusted comment (PublisherNameFits)
  kChannelName,    // the channel's name does not fit one (ChannelNameFits)
};

// The publisher's default name: the last component of `keyPath` (CP932) without its extension, as
// UTF-8 (bytes without a UTF-8 form come out as "\xNN", which no publisher's name may hold).
std::string KeyFilePublisher(const std::string& keyPath);

// Fills `signer` with `key`, the choice's publisher (else KeyFilePublisher(keyPath)), its channel, its
// sequence (else `now`) and the time `now` (seconds since 1970, UTC). kNone, or the first name that
// does not fit; `signer` is filled either way.
SignerFault SignerFromKey(const MinisignSecretKey& key, const std::string& keyPath, const SignerChoice& choice,
                          std::int64_t now, DiffSigner* signer);

}  // namespace quarvel
