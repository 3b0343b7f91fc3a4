/*
 * Reads and writes minisign public keys. The text is split into at most two lines, the optional
 * comment line is checked, and the key line is decoded into 42 bytes: an "Ed" prefix, then the key
 * id and the Ed25519 key. Writing reverses this, and `key` is filled only once every check has
 * passed.
 */
#include "engine/trust/minisign_key.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/trust/base64.h"

namespace quarvel {

bool operator==(const MinisignPublicKey& a, const MinisignPublicKey& b) { return a.id == b.id && a.key == b.key; }

PublicKeyFault ReadMinisignPublicKey(const std::string& text, MinisignPublicKey* key) {
  std::vector<std::string> lines;
  if (!SplitMinisignLines(text, 2, &lines) || lines.empty()) return PublicKeyFault::kMalformed;
  std::string comment;
  if (lines.size() == 2 && !ReadCommentLine(lines[0], kUntrustedCommentPrefix, &comment)) {
    return PublicKeyFault::kMalformed;
  }
  // A comment line with no key line after it.
  if (lines.back().compare(0, std::strlen(kUntrustedCommentPrefix), kUntrustedCommentPrefix) == 0) {
    return PublicKeyFault::kMalformed;
  }
  std::string bytes;
  if (!DecodeBase64(lines.back(), &bytes)) return PublicKeyFault::kNotBase64;
  if (bytes.size() != kMinisignPublicKeySize) return PublicKeyFault::kWrongLength;
  if (bytes.compare(0, 2, "Ed") != 0) return PublicKeyFault::kWrongAlgorithm;
  // Bytes 2 to 9 are the id and bytes 10 to 41 the key, by the sizes of the two arrays.
  std::copy_n(bytes.begin() + 2, key->id.size(), key->id.begin());
  std::copy_n(bytes.begin() + 2 + key->id.size(), key->key.size(), key->key.begin());
  return PublicKeyFault::kNone;
}

std::string MinisignPublicKeyLine(const MinisignPublicKey& key) {
  std::string bytes = "Ed";
  bytes.append(key.id.begin(), key.id.end());
  bytes.append(key.key.begin(), key.key.end());
  // The 42 bytes give 56 characters with no padding.
  return EncodeBase64(bytes.data(), bytes.size());
}

bool WriteMinisignPublicKey(const MinisignPublicKey& key, const std::string& comment, std::string* text) {
  if (!IsOneLineComment(comment)) return false;
  *text = kUntrustedCommentPrefix + comment + "\n" + MinisignPublicKeyLine(key) + "\n";
  return true;
}

std::string DefaultPublicKeyComment(const MinisignKeyId& id) { return "minisign public key " + KeyIdHex(id); }

}  // namespace quarvel
