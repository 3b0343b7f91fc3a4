/*
 * Walks CP932 strings byte by byte, treating a lead byte and the byte after it as one character,
 * so that cuts, upper-casing and comparison never split or change a trail byte. The UTF-8 check
 * and the lossy converter work on whole strings and keep no such state.
 */
#include "platform/text.h"

#include <cerrno>
#include <cstdio>

namespace quarvel {

bool EndsWithSingleByte(const std::string& s, char c) {
  bool last_single = false;
  char last = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a walk from the front can tell trail bytes from single ones. For example, "\x95\x5C"
    // ends on a trail byte 0x5C and gives false for '\\'. A final lead byte with nothing after it
    // counts as single.
    if (IsSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      last_single = false;
      ++i;
    } else {
      last_single = true;
      last = s[i];
    }
  }
  return last_single && last == c;
}

namespace {

// The length of the longest prefix of `s` of at most `max` bytes that ends on a character boundary.
std::size_t WholeLength(const std::string& s, std::size_t max) {
  std::size_t end = 0;
  while (end < max) {
    const std::size_t step = IsSjisLead(static_cast<unsigned char>(s[end])) ? 2 : 1;
    // Requires max <= s.size(), since s[end] is read before the bound check. With "A\x82\xA0" and
    // max 2, the walk stops at 1 because the two-byte character would end at 3.
    if (end + step > max) break;
    end += step;
  }
  return end;
}

}  // namespace

std::string SjisCut(const std::string& s, std::size_t max) {
  if (s.size() <= max) return s;
  return s.substr(0, WholeLength(s, max));
}

// Drops a lone last lead byte: "A\x82" becomes "A".
std::string SjisWholeCharacters(const std::string& s) { return s.substr(0, WholeLength(s, s.size())); }

std::string AsciiUpper(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    // Bytes at or above 0x80 are untouched, so UTF-8 sequences pass through unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string SjisAsciiUpper(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsSjisLead(c)) {
      // Trail bytes may fall in 'a'..'z', so skipping them keeps a double-byte character intact.
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

int CompareSjisAsciiUpper(const std::string& a, const std::string& b) {
  // Each side keeps its own double-byte state: a trail byte is never upper-cased.
  bool trail_a = false, trail_b = false;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  // A common prefix of single bytes below 0x80 upper-cases alike on both sides and holds no lead byte.
  std::size_t i = 0;
  while (i < n && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80) ++i;
  for (; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (trail_a) {
      trail_a = false;
    } else if (IsSjisLead(ca)) {
      trail_a = true;
    } else if (ca >= 'a' && ca <= 'z') {
      ca = static_cast<unsigned char>(ca - 'a' + 'A');
    }
    if (trail_b) {
      trail_b = false;
    } else if (IsSjisLead(cb)) {
      trail_b = true;
    } else if (cb >= 'a' && cb <= 'z') {
      cb = static_cast<unsigned char>(cb - 'a' + 'A');
    }
    // Bytes compare unsigned. For example, "ab" against "AC" upper-cases to 'B' against 'C' at
    // index 1 and gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one side is a prefix of the other, the shorter sorts first, as std::string::compare does.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string Cp932ToUtf8Lossy(const std::string& in) {
  std::string out;
  if (Cp932ToUtf8(in, &out)) return out;
  // Cp932ToUtf8 leaves `out` unspecified on failure, so it is cleared. Byte 0x82 then becomes the
  // four characters \x82, and the fallback holds only ASCII.
  out.clear();
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

bool IsPlainUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t c = 0;
    std::size_t n = 0;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1Fu;
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0Fu;
      n = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07u;
      n = 4;
    } else {
      return false;
    }
    // A sequence cut off by the end of the string is refused.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Tab and newline are refused as well. For example, "\xC2\x85" decodes to 0x85, a C1 control.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF) {
      return false;
    }
    i += n;
  }
  return true;
}

}  // namespace quarvel
