// The signature record: an optional trailer after the seal that signs the seal in minisign's form, so
// that a diff says who vouched for it and anyone can check that with minisign and the publisher's key.
// The seal digests the header, the directory, every block and every base, so signing it signs all.
//
// Layout, little-endian, after the seal's footer:
//   body    "ED", the key id (8 bytes), the Ed25519 signature (64 bytes) of BLAKE2b-512 of the seal
//           the signer's Ed25519 public key (32 bytes): a reader checks the signature without being
//           told the key; whether that key is trusted is the reader's own question
//           u16 L, then L bytes: the trusted comment (see SignedBy)
//           the global signature (64 bytes): Ed25519 of the signature and the trusted comment
//   footer  u32 the body's length, u16 version 1, u16 0, "QVSIGN\r\n"
// The message signed is the seal exactly as the diff holds it, body and footer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/sha256.h"

namespace quarvel {

constexpr char kSignatureMagic[8] = {'Q', 'V', 'S', 'I', 'G', 'N', '\r', '\n'};
constexpr std::uint16_t kSignatureVersion = 1;
constexpr std::size_t kSignatureFooterSize = 4 + 2 + 2 + 8;
constexpr std::size_t kMaxTrustedComment = 1024;  // bytes; minisign's own line limit is larger

struct SignatureRecord {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};        // of BLAKE2b-512(seal), minisign's prehashed "ED"
  std::array<std::uint8_t, 32> publicKey{};
  std::string trustedComment;                      // 1..kMaxTrustedComment bytes, no control character
  std::array<std::uint8_t, 64> globalSignature{};  // of signature || trustedComment
};

// The largest record: the body with the longest trusted comment, and the footer.
std::size_t MaxSignatureRecordSize();

// The record's bytes: body and footer. The trusted comment must be valid (TrustedCommentFits).
std::string EncodeSignatureRecord(const SignatureRecord& record);

// True when `text` can be a trusted comment: 1..kMaxTrustedComment bytes, none below 0x20 or 0x7F.
bool TrustedCommentFits(const std::string& text);

// Reads a record that fills `bytes` exactly. Strict: the footer's magic, version and zero field, the
// body's length (exactly the bytes before the footer), "ED", a comment length that fills the body with
// the two signatures, a trusted comment that fits. False when any of it is not so.
bool DecodeSignatureRecord(const std::string& bytes, SignatureRecord* record);

// What a trusted comment of this program says, as minisign prints it:
//   quarvel publisher="NAME" channel="CHANNEL" sequence=N time=YYYY-MM-DDTHH:MM:SSZ key=ID seal=HEX
// NAME: 1..64 bytes of plain UTF-8 text (IsPlainUtf8) without '"' or '\'; CHANNEL: 1..32 of
// A-Z a-z 0-9 . _ -; N: a decimal number without leading zeros; the time in UTC; ID: the signing
// key's id as minisign shows it, its 8 bytes as one little-endian number in 16 upper-case hex digits
// (so that the id, which minisign's own
// signature leaves unsigned, is signed); HEX: the seal's body digest (its footer's), 64 lower-case
// hex digits.
struct SignedBy {
  std::string publisher;
  std::string channel = "main";
  std::uint64_t sequence = 0;
  std::int64_t time = 0;  // seconds since 1970-01-01 UTC
  std::array<std::uint8_t, 8> keyId{};
  Sha256Digest seal{};
};

// A signing time as messages show it: "YYYY-MM-DD HH:MM:SS UTC".
std::string SigningTimeText(std::int64_t time);

bool PublisherNameFits(const std::string& name);
bool ChannelNameFits(const std::string& name);
// The trusted comment; empty when the publisher or the channel does not fit, or the time is before
// 1970 or after 9999.
std::string TrustedCommentOf(const SignedBy& by);
// Parses exactly the text TrustedCommentOf writes; false for anything else.
bool ParseTrustedComment(const std::string& text, SignedBy* by);

}  // namespace quarvel
