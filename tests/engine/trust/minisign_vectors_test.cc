// Keys and a signature that minisign 0.11 made, committed under tests/data/minisign, read on both
// hosts: a signature made here equals minisign's byte for byte (Ed25519 is deterministic), so a file
// made on either host verifies on the other. One case decrypts a key that minisign encrypted: it runs
// scrypt with minisign's own cost (1 GiB, seconds), the only test that does.
#include <gtest/gtest.h>

#include <string>

#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "engine/trust/minisign_signature.h"
#include "support/temp_dir.h"

namespace quarvel {
namespace {

std::string Data(const std::string& name) {
  const std::string text = ReadFile(std::string(QUARVEL_TEST_DATA_DIR) + "/minisign/" + name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

MinisignPublicKey PublicKeyIn(const std::string& name) {
  MinisignPublicKey key;
  EXPECT_EQ(ReadMinisignPublicKey(Data(name), &key), PublicKeyFault::kNone) << name;
  return key;
}

// message.bin.minisig was made by: minisign -S -s plain.key -m message.bin -x message.bin.minisig
//   -c "signature of the fixed message" -t "update.kmd \x8d\xb7\x95\xaa signed" (two CP932 characters)
const char kTrustedComment[] = "update.kmd \x8d\xb7\x95\xaa signed";

TEST(MinisignVectors, MinisignsSignatureVerifiesAndOursIsTheSameBytes) {
  const MinisignPublicKey pub = PublicKeyIn("plain.pub");
  EXPECT_EQ(KeyIdHex(pub.id), "F04387BFE0D82155");
  const std::string message = Data("message.bin");
  const std::string file = Data("message.bin.minisig");
  MinisignSignature read;
  ASSERT_EQ(VerifyMinisignSignatureFile(pub, message, file, &read), SignatureFault::kNone);
  EXPECT_EQ(read.trustedComment, kTrustedComment);

  // minisign -W leaves the checksum zero; the key still holds its seed's public key.
  MinisignSecretKey key;
  ASSERT_EQ(ReadMinisignSecretKey(Data("plain.key"), nullptr, &key), SecretKeyFault::kNone);
  EXPECT_EQ(PublicPart(key), pub);
  MinisignSignature ours;
  ASSERT_EQ(MakeMinisignSignatureOf(key, message, kTrustedComment, "signature of the fixed message", &ours),
            SignatureFault::kNone);
  EXPECT_EQ(WriteMinisignSignature(ours), file);
  EXPECT_EQ(VerifyMinisignSignatureFile(pub, message + "\n", file, nullptr), SignatureFault::kWrongSignature);
  EXPECT_EQ(VerifyMinisignSignatureFile(PublicKeyIn("encrypted.pub"), message, file, nullptr),
            SignatureFault::kOtherKey);
}

TEST(MinisignVectors, DecryptsMinisignsEncryptedKeyWithItsPassword) {
  const std::string text = Data("encrypted.key");
  bool encrypted = false;
  ASSERT_EQ(ProbeMinisignSecretKey(text, &encrypted), SecretKeyFault::kNone);
  EXPECT_TRUE(encrypted);
  MinisignSecretKey key;
  EXPECT_EQ(ReadMinisignSecretKey(text, nullptr, &key), SecretKeyFault::kPasswordNeeded);
  // Made by minisign -G -p encrypted.pub -s encrypted.key, the password given twice on stdin.
  const std::string password = "quarvel-test-password";
  ASSERT_EQ(ReadMinisignSecretKey(text, &password, &key), SecretKeyFault::kNone);
  EXPECT_EQ(PublicPart(key), PublicKeyIn("encrypted.pub"));
}

}  // namespace
}  // namespace quarvel
