/*
 * Splits a minisign file into lines and checks the comment lines that keys and signatures share,
 * and prints key ids.
 */
#include "engine/trust/minisign_text.h"

#include <cstring>

namespace quarvel {

bool SplitMinisignLines(const std::string& text, std::size_t max_lines, std::vector<std::string>* lines) {
  lines->clear();
  if (text.size() > kMaxMinisignFileSize) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // `next` skips the LF, and a last line without one ends at the text's end. For example,
    // "a\r\nb" splits into "a" and "b".
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    lines->push_back(text.substr(start, end - start));
    start = next;
  }
  while (!lines->empty() && lines->back().empty()) lines->pop_back();
  return lines->size() <= max_lines;
}

bool IsOneLineComment(const std::string& comment) {
  // The length 3 keeps the NUL in the set of refused bytes.
  return comment.size() <= kMaxCommentSize && comment.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool ReadCommentLine(const std::string& line, const char* prefix, std::string* comment) {
  const std::size_t n = std::strlen(prefix);
  if (line.compare(0, n, prefix) != 0) return false;
  *comment = line.substr(n);
  return IsOneLineComment(*comment);
}

std::string KeyIdHex(const MinisignKeyId& id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes go from last to first, printing the little-endian number most significant byte
  // first, so id[7] gives the first two digits.
  for (std::size_t i = id.size(); i-- > 0;) {
    out += kHex[id[i] >> 4];
    out += kHex[id[i] & 15];
  }
  return out;
}

}  // namespace quarvel
