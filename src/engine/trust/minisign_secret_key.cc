/*
 * Reads, writes and creates minisign secret keys. DecodeFrame checks the two lines and the fixed
 * 158-byte layout. Reading then decrypts the 104-byte secret part with scrypt when it is
 * encrypted, checks its BLAKE2b checksum and checks that the seed gives the stored public key.
 * Writing builds the same layout, checksums it and encrypts it. Every buffer here that holds
 * decoded key bytes is a WipedString, so it is wiped on each return path, and the output argument
 * is written only on success.
 */
#include "engine/trust/minisign_secret_key.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/trust/base64.h"
#include "fileio/coding.h"

namespace quarvel {

namespace {

// Where each field of the decoded bytes starts.
constexpr std::size_t kKdfAlgorithmAt = 2;
constexpr std::size_t kChecksumAlgorithmAt = 4;
constexpr std::size_t kSaltAt = 6;
constexpr std::size_t kSaltSize = 32;
// Offsets follow from the sizes: opslimit at 38, memlimit at 46, the secret part from 54 up to
// 158.
constexpr std::size_t kOpslimitAt = kSaltAt + kSaltSize;
constexpr std::size_t kMemlimitAt = kOpslimitAt + 8;
constexpr std::size_t kSecretAt = kMemlimitAt + 8;
// Within the 104 secret bytes: key id, seed, public key, checksum.
constexpr std::size_t kSecretSize = 104;
constexpr std::size_t kSeedAt = 8;
constexpr std::size_t kPublicKeyAt = kSeedAt + 32;
// Within the secret part: id 0 to 7, seed 8 to 39, public key 40 to 71, checksum 72 to 103.
constexpr std::size_t kChecksumAt = kPublicKeyAt + 32;
static_assert(kSecretAt + kSecretSize == kMinisignSecretKeySize, "the layout adds up");
static_assert(kChecksumAt + 32 == kSecretSize, "the secret part adds up");

// Wipes a string's bytes when it goes: for every buffer that held the secret.
class WipedString {
 public:
  WipedString() = default;
  // Copying is deleted, so no unwiped second copy of the bytes can be made from it.
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  ~WipedString() { WipeBytes(&bytes[0], bytes.size()); }
  std::string bytes;
};

// The file's lines checked and its key line decoded into `bytes`, as far as no password is needed.
SecretKeyFault DecodeFrame(const std::string& text, std::string* bytes) {
  std::vector<std::string> lines;
  std::string comment;
  if (!SplitMinisignLines(text, 2, &lines) || lines.size() != 2 ||
      !ReadCommentLine(lines[0], kUntrustedCommentPrefix, &comment)) {
    return SecretKeyFault::kMalformed;
  }
  // The key line is secret for an unencrypted key: its copy goes too.
  const bool decoded = DecodeBase64(lines[1], bytes);
  // Wiped whether or not decoding succeeded, before any return.
  WipeBytes(&lines[1][0], lines[1].size());
  if (!decoded) return SecretKeyFault::kNotBase64;
  if (bytes->size() != kMinisignSecretKeySize) return SecretKeyFault::kWrongLength;
  if (bytes->compare(0, 2, "Ed") != 0 || bytes->compare(kChecksumAlgorithmAt, 2, "B2") != 0) {
    return SecretKeyFault::kWrongAlgorithm;
  }
  // Two zero bytes mark an unencrypted key, and any other value is refused here, so IsEncrypted
  // later only needs to test for "Sc".
  if (bytes->compare(kKdfAlgorithmAt, 2, "Sc") != 0 && bytes->compare(kKdfAlgorithmAt, 2, std::string(2, '\0')) != 0) {
    return SecretKeyFault::kUnknownKdf;
  }
  return SecretKeyFault::kNone;
}

bool IsEncrypted(const std::string& bytes) { return bytes.compare(kKdfAlgorithmAt, 2, "Sc") == 0; }

ScryptCost CostOf(const std::string& bytes) {
  return ScryptCostFor(DecodeU64(bytes.data() + kOpslimitAt), DecodeU64(bytes.data() + kMemlimitAt));
}

// XORs the `n` bytes at `data` with scrypt's output from `password` and `salt`.
bool ApplyScrypt(const std::string& password, const char* salt, const ScryptCost& cost, char* data, std::size_t n) {
  SecretBytes<kSecretSize> stream;
  // Only the full 104-byte secret part is accepted. XOR is its own inverse, so the same call
  // encrypts in WriteMinisignSecretKey and decrypts in ReadMinisignSecretKey.
  if (n != stream.size() || !Scrypt(password.data(), password.size(), salt, kSaltSize, cost, stream.data(), n)) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>(data[i] ^ stream.bytes[i]);
  return true;
}

// BLAKE2b-256("Ed" || key id || secret key) from the 104 plain secret bytes at `secret`.
bool Checksum(const char* secret, Blake2b256Digest* digest) {
  WipedString input;
  // Two bytes of "Ed" and the 72 bytes before the checksum: 74 bytes are hashed.
  input.bytes.reserve(2 + kChecksumAt);
  input.bytes.assign("Ed");
  input.bytes.append(secret, kChecksumAt);
  return Blake2b256Of(input.bytes.data(), input.bytes.size(), digest);
}

}  // namespace

MinisignPublicKey PublicPart(const MinisignSecretKey& key) {
  MinisignPublicKey pub;
  pub.id = key.id;
  pub.key = key.publicKey;
  return pub;
}

SecretKeyFault ProbeMinisignSecretKey(const std::string& text, bool* encrypted) {
  WipedString bytes;
  const SecretKeyFault fault = DecodeFrame(text, &bytes.bytes);
  if (fault != SecretKeyFault::kNone) return fault;
  *encrypted = IsEncrypted(bytes.bytes);
  // The cost is checked here too, so a caller learns of an unusable key before asking for a
  // password.
  if (*encrypted && !ScryptCostAccepted(CostOf(bytes.bytes))) return SecretKeyFault::kKdfTooCostly;
  return SecretKeyFault::kNone;
}

SecretKeyFault ReadMinisignSecretKey(const std::string& text, const std::string* password, MinisignSecretKey* key) {
  WipedString bytes;
  const SecretKeyFault fault = DecodeFrame(text, &bytes.bytes);
  if (fault != SecretKeyFault::kNone) return fault;
  char* secret = &bytes.bytes[kSecretAt];
  const bool encrypted = IsEncrypted(bytes.bytes);
  if (encrypted) {
    // The password is required before the cost is looked at, so an encrypted key whose limits
    // would also be refused reports kPasswordNeeded first.
    if (password == nullptr) return SecretKeyFault::kPasswordNeeded;
    const ScryptCost cost = CostOf(bytes.bytes);
    if (!ScryptCostAccepted(cost)) return SecretKeyFault::kKdfTooCostly;
    if (!ApplyScrypt(*password, &bytes.bytes[kSaltAt], cost, secret, kSecretSize)) return SecretKeyFault::kHostFailure;
  }
  Blake2b256Digest checksum{};
  if (!Checksum(secret, &checksum)) return SecretKeyFault::kHostFailure;
  const auto* stored = reinterpret_cast<const std::uint8_t*>(secret + kChecksumAt);
  const bool zero = std::all_of(stored, stored + 32, [](std::uint8_t b) { return b == 0; });
  // minisign 0.11 leaves an unencrypted key's checksum zero; its public key is checked below.
  if (!std::equal(checksum.begin(), checksum.end(), stored) && (encrypted || !zero)) {
    return SecretKeyFault::kChecksumMismatch;
  }
  MinisignSecretKey read;
  std::memcpy(read.id.data(), secret, read.id.size());
  std::memcpy(read.seed.data(), secret + kSeedAt, read.seed.size());
  std::memcpy(read.publicKey.data(), secret + kPublicKeyAt, read.publicKey.size());
  Ed25519PublicKey derived{};
  if (!Ed25519PublicKeyOf(read.seed, &derived)) return SecretKeyFault::kHostFailure;
  // `key` is assigned only after both checks, so on any refusal it keeps its earlier value.
  if (derived != read.publicKey) return SecretKeyFault::kKeyMismatch;
  *key = read;
  return SecretKeyFault::kNone;
}

bool MakeMinisignKeyPair(MinisignSecretKey* key) {
  MinisignSecretKey made;
  if (!RandomBytes(made.id.data(), made.id.size()) || !RandomBytes(made.seed.data(), made.seed.size()) ||
      !Ed25519PublicKeyOf(made.seed, &made.publicKey)) {
    return false;
  }
  *key = made;
  return true;
}

bool WriteMinisignSecretKey(const MinisignSecretKey& key, const std::string* password, const MinisignKdfLimits& limits,
                            const std::string& comment, std::string* text) {
  if (!IsOneLineComment(comment)) return false;
  WipedString bytes;
  bytes.bytes.reserve(kMinisignSecretKeySize);
  bytes.bytes.assign("Ed");
  bytes.bytes.append(password != nullptr ? "Sc" : std::string(2, '\0'));
  bytes.bytes.append("B2");
  char salt[kSaltSize] = {};
  // An unencrypted key keeps a zero salt and zero limits.
  if (password != nullptr && !RandomBytes(salt, sizeof salt)) return false;
  bytes.bytes.append(salt, sizeof salt);
  AppendU64(bytes.bytes, password != nullptr ? limits.opslimit : 0);
  AppendU64(bytes.bytes, password != nullptr ? limits.memlimit : 0);
  bytes.bytes.append(reinterpret_cast<const char*>(key.id.data()), key.id.size());
  bytes.bytes.append(reinterpret_cast<const char*>(key.seed.data()), key.seed.size());
  bytes.bytes.append(reinterpret_cast<const char*>(key.publicKey.data()), key.publicKey.size());
  Blake2b256Digest checksum{};
  // The checksum is taken over the plain bytes before encryption, just as ReadMinisignSecretKey
  // checks it after decrypting.
  if (!Checksum(&bytes.bytes[kSecretAt], &checksum)) return false;
  bytes.bytes.append(reinterpret_cast<const char*>(checksum.data()), checksum.size());
  // Only the secret part is encrypted; the algorithm bytes, salt and limits stay readable so that
  // a reader can derive the same stream.
  if (password != nullptr &&
      !ApplyScrypt(*password, salt, ScryptCostFor(limits.opslimit, limits.memlimit), &bytes.bytes[kSecretAt], kSecretSize)) {
    return false;
  }
  WipedString line;
  line.bytes = EncodeBase64(bytes.bytes.data(), bytes.bytes.size());
  // Built in place: no temporary holds an unencrypted key's line.
  text->clear();
  text->reserve(std::strlen(kUntrustedCommentPrefix) + comment.size() + line.bytes.size() + 2);
  text->append(kUntrustedCommentPrefix).append(comment).append("\n").append(line.bytes).append("\n");
  return true;
}

}  // namespace quarvel
