/*
 * Encodes and decodes a diff's seal: a body of the entry count, the head digest, one block digest
 * per entry and one base per entry, then a footer holding the body's SHA-256, the body length, the
 * version, a zero word and the magic. DecodeSeal checks the footer and the body digest first, then
 * parses the body with SealReader and requires it to end exactly. The count is compared with the
 * directory last, so a well-formed seal of the wrong size (kMismatch) is told apart from bytes
 * that are no seal.
 */
#include "engine/diff/diff_seal.h"

#include <cstring>

#include "engine/diff/diff_format.h"
#include "fileio/byte_reader.h"
#include "fileio/coding.h"
#include "fileio/fileio.h"

namespace quarvel {

namespace {

// A file's base, the longest kind: kind byte, size, stamp, read-only byte and digest, 46 bytes.
constexpr std::size_t kFileBaseSize = 1 + 8 + 4 + 1 + 32;

void AppendDigest(std::string& out, const Sha256Digest& d) { out.append(reinterpret_cast<const char*>(d.data()), d.size()); }

// The fields of a trailer, and its digests.
class SealReader : public ByteReader {
 public:
  // Reads bytes[begin, end).
  SealReader(const std::string& bytes, std::size_t begin, std::size_t end)
      : ByteReader(bytes.data() + begin, end - begin) {}
  bool Digest(Sha256Digest* d) { return Take(d->data(), d->size()); }
};

}  // namespace

// Count and head digest, then per entry a block digest and the longest base: 2 entries give 4 + 32
// + 2 * 78 = 192.
std::size_t MaxSealBodySize() { return 4 + 32 + std::size_t{kMaxDiffEntries} * (32 + kFileBaseSize); }

std::string EncodeSeal(const DiffSeal& seal) {
  std::string out;
  AppendU32(out, static_cast<std::uint32_t>(seal.blocks.size()));
  AppendDigest(out, seal.head);
  for (const Sha256Digest& d : seal.blocks) AppendDigest(out, d);
  for (const EntryBase& b : seal.bases) {
    // The kind byte always; file bases add size, stamp and flag; file and document bases add a
    // digest; any other kind is the kind byte alone.
    out += static_cast<char>(b.kind);
    if (b.kind == BaseKind::kFile) {
      AppendU64(out, b.size);
      AppendU32(out, b.stamp);
      out += static_cast<char>(b.readOnly ? 1 : 0);
    }
    if (b.kind == BaseKind::kFile || b.kind == BaseKind::kDocument) AppendDigest(out, b.digest);
  }
  // The length is taken before the digest is appended, so both the length and the digest cover the
  // body only.
  const auto body = static_cast<std::uint32_t>(out.size());
  Sha256Digest digest{};
  DigestOf(out.data(), out.size(), &digest);
  AppendDigest(out, digest);
  AppendU32(out, body);
  AppendU16(out, kSealVersion);
  AppendU16(out, 0);
  out.append(kSealMagic, sizeof kSealMagic);
  return out;
}

SealFault DecodeSeal(const std::string& bytes, std::size_t entries, DiffSeal* seal) {
  *seal = {};
  if (bytes.size() < kSealFooterSize) return SealFault::kNotSeal;
  const std::size_t bodySize = bytes.size() - kSealFooterSize;
  if (bodySize > MaxSealBodySize()) return SealFault::kNotSeal;
  SealReader footer(bytes, bodySize, bytes.size());
  Sha256Digest stated{};
  std::uint32_t length = 0;
  std::uint16_t version = 0, zero = 0;
  char magic[sizeof kSealMagic];
  if (!footer.Digest(&stated) || !footer.U32(&length) ||
      !footer.U16(&version) || !footer.U16(&zero) || !footer.Take(magic, sizeof magic)) {
    return SealFault::kNotSeal;
  }
  // A bad magic, version, zero word or length means no seal at all, not a damaged one.
  if (std::memcmp(magic, kSealMagic, sizeof magic) != 0 || version != kSealVersion || zero != 0 ||
      length != bodySize) {
    return SealFault::kNotSeal;
  }
  Sha256Digest actual{};
  if (!DigestOf(bytes.data(), bodySize, &actual) || actual != stated) return SealFault::kNotSeal;

  SealReader body(bytes, 0, bodySize);
  std::uint32_t count = 0;
  if (!body.U32(&count) || !body.Digest(&seal->head)) return SealFault::kNotSeal;
  // Each entry needs at least its 32-byte digest and a kind byte, so 3 entries need 36 + 99 = 135
  // bytes; a larger claimed count is refused before any resize.
  if (count > static_cast<std::uint32_t>(kMaxDiffEntries) || bodySize < 36 + std::size_t{count} * 33) {
    return SealFault::kNotSeal;
  }
  seal->blocks.resize(count);
  for (Sha256Digest& d : seal->blocks) {
    if (!body.Digest(&d)) return SealFault::kNotSeal;
  }
  seal->bases.resize(count);
  for (EntryBase& b : seal->bases) {
    std::uint8_t kind = 0;
    if (!body.U8(&kind) || kind > static_cast<std::uint8_t>(BaseKind::kDocument)) return SealFault::kNotSeal;
    b.kind = static_cast<BaseKind>(kind);
    if (b.kind == BaseKind::kFile) {
      std::uint8_t readOnly = 0;
      // The flag must be exactly 0 or 1.
      if (!body.U64(&b.size) || !body.U32(&b.stamp) || !body.U8(&readOnly) || readOnly > 1) return SealFault::kNotSeal;
      b.readOnly = readOnly != 0;
    }
    if ((b.kind == BaseKind::kFile || b.kind == BaseKind::kDocument) && !body.Digest(&b.digest)) {
      return SealFault::kNotSeal;
    }
  }
  if (!body.AtEnd()) return SealFault::kNotSeal;
  // Compared only after the whole seal parsed; the seal is cleared so the caller sees none of it.
  if (count != entries) {
    *seal = {};
    return SealFault::kMismatch;
  }
  return SealFault::kNone;
}

}  // namespace quarvel
