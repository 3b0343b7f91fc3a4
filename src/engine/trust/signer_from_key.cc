/*
 * Fills a DiffSigner from a secret key that has already been read and the user's choices. It
 * derives a default publisher from the key file's name and a default sequence from the signing
 * time. The name checks come after everything is filled, so `signer` is complete whatever fault is
 * returned.
 */
#include "engine/trust/signer_from_key.h"

#include "engine/diff/signature_record.h"
#include "platform/text.h"
#include "shell/paths.h"

namespace quarvel {

std::string KeyFilePublisher(const std::string& keyPath) {
  std::string name = NamePart(keyPath);
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 is kept, so ".key" stays whole while "pub.key" becomes "pub".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return Cp932ToUtf8Lossy(name);
}

SignerFault SignerFromKey(const MinisignSecretKey& key, const std::string& keyPath, const SignerChoice& choice,
                          std::int64_t now, DiffSigner* signer) {
  signer->keyId = key.id;
  signer->seed = key.seed;
  signer->publicKey = key.publicKey;
  signer->by.publisher = choice.publisher.empty() ? KeyFilePublisher(keyPath) : choice.publisher;
  signer->by.channel = choice.channel;
  signer->by.time = now;
  signer->by.sequence = choice.sequenceGiven ? choice.sequence : static_cast<std::uint64_t>(now);
  // The publisher is checked first, so it is the fault reported when both names fail.
  if (!PublisherNameFits(signer->by.publisher)) return SignerFault::kPublisherName;
  if (!ChannelNameFits(signer->by.channel)) return SignerFault::kChannelName;
  return SignerFault::kNone;
}

}  // namespace quarvel
