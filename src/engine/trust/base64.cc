/*
 * Converts bytes to and from base64 text in the standard alphabet with "=" padding. EncodeBase64
 * turns each group of three bytes into four characters. DecodeBase64 checks the text as it decodes
 * into a buffer sized once up front, and on any refusal it wipes what it had written before
 * emptying the buffer.
 */
#include "engine/trust/base64.h"

#include <cstdint>

#include "platform/signing_crypto.h"

namespace quarvel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1.
int Sextet(char c) {
  // Each range maps to consecutive values, so 'a' is 26 and '0' is 52; '=' and every other
  // character give -1, which DecodeBase64 takes as a refusal.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Leaves `bytes` empty, its decoded part wiped first.
bool Refuse(std::string* bytes) {
  WipeBytes(&(*bytes)[0], bytes->size());
  bytes->clear();
  return false;
}

}  // namespace

std::string EncodeBase64(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::string out;
  // Four characters for each started group of three bytes: 5 bytes give 8 characters.
  out.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    const std::size_t left = n - i;
    const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (left > 1 ? std::uint32_t{p[i + 1]} << 8 : 0) |
                            (left > 2 ? std::uint32_t{p[i + 2]} : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    // A last group of one byte ends in "==" and one of two bytes ends in "=": the single byte 0x41
    // encodes as "QQ==".
    out += left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

bool DecodeBase64(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  std::size_t pad = 0;
  // Padding is looked for only at the end of the text; an "=" anywhere else is not a Sextet and
  // refuses the text. Empty text passes and gives empty bytes.
  if (!text.empty() && text[text.size() - 1] == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  bytes->resize(text.size() / 4 * 3 - pad);
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t chars = last ? 4 - pad : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Padded positions count as zero: "QQ==" gives v = 0x410000, passes the low-bit test and
      // yields the one byte 0x41.
      const int s = k < chars ? Sextet(text[i + k]) : 0;
      if (s < 0) return Refuse(bytes);
      v = (v << 6) | static_cast<std::uint32_t>(s);
    }
    // With padding, the bits below the last whole byte must be zero.
    if ((chars == 2 && (v & 0xFFFF) != 0) || (chars == 3 && (v & 0xFF) != 0)) return Refuse(bytes);
    (*bytes)[at++] = static_cast<char>(v >> 16);
    if (chars > 2) (*bytes)[at++] = static_cast<char>(v >> 8);
    if (chars > 3) (*bytes)[at++] = static_cast<char>(v);
  }
  return true;
}

}  // namespace quarvel
