/*
 * Encodes and decodes the signature record, and builds and parses its trusted comment.
 * TrustedCommentOf writes the comment from validated parts. ParseTrustedComment splits it at fixed
 * separators, checks each part with the same validators and strict parsers, then rebuilds it and
 * demands byte equality. The record codec checks the footer before reading any body field at its
 * fixed offset.
 */
#include "engine/diff/signature_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/coding.h"
#include "platform/civil_date.h"
#include "platform/text.h"

namespace quarvel {

namespace {

// The body's fixed prefix is "ED", the key id, the signature and the public key in that order; the
// u16 comment length follows at this offset.
constexpr std::size_t kBlobSize = 2 + 8 + 64 + 32;  // with the public key
constexpr std::size_t kMaxPublisher = 64;
constexpr std::size_t kMaxChannel = 32;
constexpr char kCommentHead[] = "quarvel publisher=\"";


constexpr std::int64_t kLastTime = 253402300799;  // 9999-12-31T23:59:59Z

// Splits t into days and seconds of the day; for t = 90061, day 1 gives 1970-01-02 and second 3661
// gives 01:01:01. Callers pass t in 0..kLastTime, so both parts are non-negative.
std::string UtcText(std::int64_t t) {
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(t / 86400, &y, &m, &d);
  const std::int64_t s = t % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

// Reads "YYYY-MM-DDTHH:MM:SSZ" at `text`, a real date and time.
bool ParseUtc(const std::string& text, std::int64_t* t) {
  unsigned y, mo, d, h, mi, s;
  char z = 0;
  int used = 0;
  // %n records how many characters were consumed; requiring 20 along with the size check refuses
  // trailing text, and the range checks bound each field before the date is built.
  if (text.size() != 20 || std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
      used != 20 || z != 'Z' || y < 1970 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) {
    return false;
  }
  // DaysFromCivil takes any day up to 31, so the date is converted back and compared to catch a
  // day past the month's end.
  const std::int64_t days = DaysFromCivil(y, mo, d);
  std::int64_t cy;
  unsigned cm, cd;
  CivilFromDays(days, &cy, &cm, &cd);
  if (cm != mo || cd != d) return false;  // no 31st of April
  *t = days * 86400 + h * 3600 + mi * 60 + s;
  // The round trip refuses any spelling that UtcText would not produce, such as a field that
  // sscanf accepted with a leading space or sign.
  return UtcText(*t) == text;
}

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& d, const char* digits) {
  std::string out;
  for (const std::uint8_t b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The bytes of exactly 2 N hex digits of `digits`' case.
template <std::size_t N>
bool ParseHex(const std::string& text, const char* digits, std::array<std::uint8_t, N>* d) {
  if (text.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    int v = 0;
    for (const char c : {text[2 * i], text[2 * i + 1]}) {
      // A NUL is excluded because strchr would find the table's terminator and yield the value 16.
      const char* digit = c != '\0' ? std::strchr(digits, c) : nullptr;
      if (digit == nullptr) return false;
      v = v * 16 + static_cast<int>(digit - digits);
    }
    (*d)[i] = static_cast<std::uint8_t>(v);
  }
  return true;
}

// A key id as minisign prints it: its 8 bytes as one little-endian number.
std::string KeyIdText(std::array<std::uint8_t, 8> id) {
  std::reverse(id.begin(), id.end());
  return Hex(id, kUpperHex);
}

bool ParseKeyId(const std::string& text, std::array<std::uint8_t, 8>* id) {
  if (!ParseHex(text, kUpperHex, id)) return false;
  std::reverse(id->begin(), id->end());
  return true;
}

bool ParseDecimal(const std::string& text, std::uint64_t* v) {
  // Empty text, more than 20 digits (UINT64_MAX has 20) and leading zeros are refused, so "0" is
  // the only spelling of zero.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before the multiply: n*10+digit exceeds UINT64_MAX exactly when n > (UINT64_MAX -
    // digit)/10.
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *v = n;
  return true;
}

// Takes `head` from `text` at `*at`, then the value up to `end` (not included; npos: the rest).
bool Field(const std::string& text, std::size_t* at, const char* head, const char* end, std::string* value) {
  const std::size_t n = std::strlen(head);
  if (text.compare(*at, n, head) != 0) return false;
  const std::size_t from = *at + n;
  const std::size_t to = end == nullptr ? text.size() : text.find(end, from);
  if (to == std::string::npos) return false;
  *value = text.substr(from, to - from);
  *at = end == nullptr ? to : to + std::strlen(end);
  return true;
}

}  // namespace

std::size_t MaxSignatureRecordSize() { return kBlobSize + 2 + kMaxTrustedComment + 64 + kSignatureFooterSize; }

bool TrustedCommentFits(const std::string& text) {
  if (text.empty() || text.size() > kMaxTrustedComment) return false;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Refuses bytes below 0x20 and DEL; bytes 0x80 and above pass, so UTF-8 text is allowed.
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::string EncodeSignatureRecord(const SignatureRecord& record) {
  std::string out = "ED";
  out.append(reinterpret_cast<const char*>(record.keyId.data()), record.keyId.size());
  out.append(reinterpret_cast<const char*>(record.signature.data()), record.signature.size());
  out.append(reinterpret_cast<const char*>(record.publicKey.data()), record.publicKey.size());
  AppendU16(out, static_cast<std::uint16_t>(record.trustedComment.size()));
  out += record.trustedComment;
  out.append(reinterpret_cast<const char*>(record.globalSignature.data()), record.globalSignature.size());
  // The length is taken before the footer is appended, so it counts from "ED" through the global
  // signature.
  const auto body = static_cast<std::uint32_t>(out.size());
  AppendU32(out, body);
  AppendU16(out, kSignatureVersion);
  AppendU16(out, 0);
  out.append(kSignatureMagic, sizeof kSignatureMagic);
  return out;
}

bool DecodeSignatureRecord(const std::string& bytes, SignatureRecord* record) {
  if (bytes.size() < kSignatureFooterSize || bytes.size() > MaxSignatureRecordSize()) return false;
  const std::size_t body = bytes.size() - kSignatureFooterSize;
  const char* footer = bytes.data() + body;
  // The footer holds the body length at offset 0, the version at 4, the zero field at 6 and the
  // magic at 8.
  if (std::memcmp(footer + 8, kSignatureMagic, sizeof kSignatureMagic) != 0 || DecodeU32(footer) != body ||
      DecodeU16(footer + 4) != kSignatureVersion || DecodeU16(footer + 6) != 0) {
    return false;
  }
  // The body must hold at least the prefix, the length field and the global signature before the
  // length is read at kBlobSize.
  if (body < kBlobSize + 2 + 64 || bytes.compare(0, 2, "ED") != 0) return false;
  const std::size_t length = DecodeU16(bytes.data() + kBlobSize);
  if (kBlobSize + 2 + length + 64 != body) return false;
  SignatureRecord r;
  std::memcpy(r.keyId.data(), bytes.data() + 2, r.keyId.size());
  std::memcpy(r.signature.data(), bytes.data() + 10, r.signature.size());
  // Offsets follow the prefix: 2 after "ED", 10 after the key id, 74 after the signature.
  std::memcpy(r.publicKey.data(), bytes.data() + 74, r.publicKey.size());
  r.trustedComment = bytes.substr(kBlobSize + 2, length);
  std::memcpy(r.globalSignature.data(), bytes.data() + kBlobSize + 2 + length, r.globalSignature.size());
  if (!TrustedCommentFits(r.trustedComment)) return false;
  *record = std::move(r);
  return true;
}

std::string SigningTimeText(std::int64_t time) {
  // Clamped into 0..kLastTime; then the 'T' at index 10 and the final 'Z' become spaces before
  // "UTC" is added.
  std::string text = UtcText(time < 0 ? 0 : std::min(time, kLastTime));
  text[10] = ' ';
  text.back() = ' ';
  return text + "UTC";
}

bool PublisherNameFits(const std::string& name) {
  if (name.empty() || name.size() > kMaxPublisher || !IsPlainUtf8(name)) return false;
  // Quotes and backslashes are refused because the publisher sits between double quotes in the
  // comment.
  return name.find_first_of("\"\\") == std::string::npos;
}

bool ChannelNameFits(const std::string& name) {
  if (name.empty() || name.size() > kMaxChannel) return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string TrustedCommentOf(const SignedBy& by) {
  // An empty string is the signal that a part does not fit; WriteDiffFile refuses to sign on it.
  if (!PublisherNameFits(by.publisher) || !ChannelNameFits(by.channel) || by.time < 0 || by.time > kLastTime) {
    return "";
  }
  return kCommentHead + by.publisher + "\" channel=\"" + by.channel + "\" sequence=" + std::to_string(by.sequence) +
         " time=" + UtcText(by.time) + " key=" + KeyIdText(by.keyId) + " seal=" + Hex(by.seal, kLowerHex);
}

bool ParseTrustedComment(const std::string& text, SignedBy* by) {
  SignedBy out;
  std::string sequence, time, key, seal;
  std::size_t at = 0;
  if (!Field(text, &at, kCommentHead, "\" channel=\"", &out.publisher) ||
      !Field(text, &at, "", "\" sequence=", &out.channel) || !Field(text, &at, "", " time=", &sequence) ||
      !Field(text, &at, "", " key=", &time) || !Field(text, &at, "", " seal=", &key) ||
      !Field(text, &at, "", nullptr, &seal)) {
    return false;
  }
  if (!PublisherNameFits(out.publisher) || !ChannelNameFits(out.channel) || !ParseDecimal(sequence, &out.sequence) ||
      !ParseUtc(time, &out.time) || !ParseKeyId(key, &out.keyId) || !ParseHex(seal, kLowerHex, &out.seal)) {
    return false;
  }
  if (TrustedCommentOf(out) != text) return false;  // one spelling only
  *by = out;
  return true;
}

}  // namespace quarvel
