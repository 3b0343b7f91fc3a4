#include "engine/trust/trusted_keys.h"

#include <sstream>

#include "platform/text.h"

namespace quarvel {

namespace {

const char kBlanks[] = " \t";

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The key of a key line and its name; false for a line that is not one.
bool ReadKeyLine(const std::string& line, TrustedKey* entry) {
  const std::size_t end = line.find_first_of(kBlanks);
  if (ReadMinisignPublicKey(line.substr(0, end), &entry->key) != PublicKeyFault::kNone) return false;
  entry->name = end == std::string::npos ? "" : Trimmed(line.substr(end));
  // A name is shown in messages and JSON: plain UTF-8 of one short line, or the line is no key.
  if (entry->name.size() > kMaxTrustedName || !IsPlainUtf8(entry->name)) return false;
  if (entry->name.empty()) entry->name = KeyIdHex(entry->key.id);
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // An editor's byte order mark before the first line is no part of it.
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TrustedKeyList ParseTrustedKeys(const std::string& text) {
  TrustedKeyList list;
  const std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    TrustedKey entry;
    if (ReadKeyLine(line, &entry)) {
      list.keys.push_back(entry);
    } else {
      list.badLines.push_back(static_cast<int>(i + 1));
    }
  }
  return list;
}

std::string WithTrustedKey(const std::string& text, const MinisignPublicKey& key, const std::string& name) {
  const std::string line = MinisignPublicKeyLine(key) + (name.empty() ? "" : " " + name);
  std::string out;
  bool replaced = false;
  for (const std::string& existing : Lines(text)) {
    TrustedKey entry;
    const std::string trimmed = Trimmed(existing);
    const bool same = !trimmed.empty() && trimmed[0] != '#' && ReadKeyLine(trimmed, &entry) && entry.key.id == key.id;
    if (same && replaced) continue;  // one line for the id
    out += (same ? line : existing) + "\n";
    replaced = replaced || same;
  }
  if (!replaced) out += line + "\n";
  return out;
}

const TrustedKey* FindTrustedKey(const TrustedKeyList& list, const MinisignKeyId& id, const Ed25519PublicKey& key) {
  for (const TrustedKey& k : list.keys) {
    if (k.key.id == id && k.key.key == key) return &k;
  }
  return nullptr;
}

}  // namespace quarvel
