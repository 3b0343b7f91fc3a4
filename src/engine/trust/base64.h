// Base64 with the standard alphabet and "=" padding (RFC 4648), the form of minisign's key and
// signature lines.
#pragma once

#include <cstddef>
#include <string>

namespace quarvel {

std::string EncodeBase64(const void* data, std::size_t n);

// Strict: only the 64 characters, a length that is a multiple of 4, one or two "=" only at the end,
// and the unused low bits of the last character zero, so that every byte string has one text. On
// false `bytes` is empty. `bytes` is sized once before it is filled, so a caller that wipes it after
// use leaves no copy of secret bytes behind.
bool DecodeBase64(const std::string& text, std::string* bytes);

}  // namespace quarvel
