// A minisign public key: the line of base64 alone, or a file of an untrusted comment line and that
// line. The base64 holds 42 bytes:
//   "Ed"        the signature algorithm, Ed25519
//   key id      8 bytes
//   public key  32 bytes, Ed25519
#pragma once

#include <cstddef>
#include <string>

#include "engine/trust/minisign_text.h"
#include "platform/signing_crypto.h"

namespace quarvel {

constexpr std::size_t kMinisignPublicKeySize = 2 + 8 + 32;

struct MinisignPublicKey {
  MinisignKeyId id{};
  Ed25519PublicKey key{};
};

bool operator==(const MinisignPublicKey& a, const MinisignPublicKey& b);

enum class PublicKeyFault {
  kNone,
  kMalformed,       // not one key line, with or without one untrusted comment line before it
  kNotBase64,       // the key line is not strict base64
  kWrongLength,     // its bytes are not 42
  kWrongAlgorithm,  // they do not start with "Ed"
};

// Reads a key from the text of a file or from its base64 line.
PublicKeyFault ReadMinisignPublicKey(const std::string& text, MinisignPublicKey* key);

// The base64 line, without a line end (what `minisign -P` takes).
std::string MinisignPublicKeyLine(const MinisignPublicKey& key);
// The file: "untrusted comment: " `comment` LF, the base64 line, LF. False (and `text` untouched) for
// a comment that is not one line (IsOneLineComment).
bool WriteMinisignPublicKey(const MinisignPublicKey& key, const std::string& comment, std::string* text);
// The comment that minisign gives its public keys: "minisign public key " and the key id.
std::string DefaultPublicKeyComment(const MinisignKeyId& id);

}  // namespace quarvel
