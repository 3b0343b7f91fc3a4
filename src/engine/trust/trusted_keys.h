// The trusted-keys file: the publishers whose signed diffs this user or machine takes. Text, one key a
// line: the key's base64 line as minisign prints it, then the name the key is known by here. Blank
// lines and lines that start with "#" say nothing. Removing a key's line revokes it; several keys may
// stand at once, so that a publisher can roll over to a new key before the old one goes.
//
//   # keys trusted for signed diffs
//   RWQ...base64... Head office 2026
#pragma once

#include <string>
#include <vector>

#include "engine/trust/minisign_key.h"

namespace quarvel {

constexpr std::size_t kMaxTrustedName = 200;  // bytes of a key's name

struct TrustedKey {
  std::string name;  // as the file gives it (UTF-8); the key id in minisign's form when none is given
  MinisignPublicKey key;
};

struct TrustedKeyList {
  std::vector<TrustedKey> keys;
  std::vector<int> badLines;  // 1-based numbers of lines that are neither a key, a comment nor blank
};

// Reads the text of a trusted-keys file. A line that is not a key is never skipped unseen: it is in
// `badLines`, for every reader to report.
TrustedKeyList ParseTrustedKeys(const std::string& text);

// The file's text with `key` trusted under `name` (plain UTF-8 of at most kMaxTrustedName bytes,
// which the caller checks; empty: the key id): the line of a key of the same id is replaced, else one is appended. Every other line stays.
std::string WithTrustedKey(const std::string& text, const MinisignPublicKey& key, const std::string& name);

// The entry for exactly this key (its id and its public key), or nullptr. A key of the same id with
// another public key is no match: an id is chosen by its owner, and anyone may claim it.
const TrustedKey* FindTrustedKey(const TrustedKeyList& list, const MinisignKeyId& id, const Ed25519PublicKey& key);

}  // namespace quarvel
