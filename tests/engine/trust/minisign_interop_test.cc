// Keys and signatures exchanged with the real minisign (0.11, Debian's), run in a scratch directory:
// its keys sign with our code and it accepts the result; its signatures verify with our code; it signs
// with keys that we wrote, encrypted or not. POSIX only; skipped when minisign is not installed
// (./test installs it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/trust/minisign_key.h"
#include "engine/trust/minisign_secret_key.h"
#include "engine/trust/minisign_signature.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace quarvel {
namespace {

// Runs a shell command with its output dropped; true when it exits with 0.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class MinisignInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("minisign -v")) GTEST_SKIP() << "minisign is not installed (./test installs the package minisign)";
    WriteFile(Path("message"), message_);
  }
  std::string Path(const std::string& name) const { return dir_.path() + name; }
  // minisign -V of the message against a key file and a signature file.
  bool MinisignAccepts(const std::string& pub, const std::string& sig) const {
    return Shell("minisign -V -q -m " + Quoted(Path("message")) + " -p " + Quoted(Path(pub)) + " -x " + Quoted(Path(sig)));
  }

  TempDir dir_;
  const std::string message_ = Bytes(300000, 11);
};

TEST_F(MinisignInteropTest, ItsKeySignsWithOurCodeAndItAcceptsTheSignature) {
  ASSERT_TRUE(Shell("minisign -G -W -p " + Quoted(Path("x.pub")) + " -s " + Quoted(Path("x.key"))));
  MinisignSecretKey key;
  ASSERT_EQ(ReadMinisignSecretKey(ReadFile(Path("x.key")), nullptr, &key), SecretKeyFault::kNone);
  MinisignPublicKey pub;
  ASSERT_EQ(ReadMinisignPublicKey(ReadFile(Path("x.pub")), &pub), PublicKeyFault::kNone);
  EXPECT_EQ(PublicPart(key), pub);

  MinisignSignature signature;
  ASSERT_EQ(MakeMinisignSignatureOf(key, message_, "timestamp:1700000000\tfile:message", "ours", &signature),
            SignatureFault::kNone);
  WriteFile(Path("ours.minisig"), WriteMinisignSignature(signature));
  EXPECT_TRUE(MinisignAccepts("x.pub", "ours.minisig"));
  // It refuses what we refuse: an altered trusted comment.
  signature.trustedComment += "!";
  WriteFile(Path("altered.minisig"), WriteMinisignSignature(signature));
  EXPECT_FALSE(MinisignAccepts("x.pub", "altered.minisig"));
}

TEST_F(MinisignInteropTest, ItsSignaturesVerifyWithOurCodeAndItsLegacyOnesAreRefused) {
  ASSERT_TRUE(Shell("minisign -G -W -p " + Quoted(Path("x.pub")) + " -s " + Quoted(Path("x.key"))));
  MinisignPublicKey pub;
  ASSERT_EQ(ReadMinisignPublicKey(ReadFile(Path("x.pub")), &pub), PublicKeyFault::kNone);
  ASSERT_TRUE(Shell("minisign -S -s " + Quoted(Path("x.key")) + " -m " + Quoted(Path("message")) +
                  " -t 'made by minisign'"));
  MinisignSignature read;
  ASSERT_EQ(VerifyMinisignSignatureFile(pub, message_, ReadFile(Path("message.minisig")), &read), SignatureFault::kNone);
  EXPECT_EQ(read.trustedComment, "made by minisign");
  EXPECT_EQ(VerifyMinisignSignatureFile(pub, message_ + "x", ReadFile(Path("message.minisig")), nullptr),
            SignatureFault::kWrongSignature);
  // Its public key as the bare line that -P takes.
  MinisignPublicKey from_line;
  ASSERT_EQ(ReadMinisignPublicKey(MinisignPublicKeyLine(pub), &from_line), PublicKeyFault::kNone);
  EXPECT_EQ(from_line, pub);

  ASSERT_TRUE(Shell("minisign -S -l -s " + Quoted(Path("x.key")) + " -m " + Quoted(Path("message")) + " -x " +
                  Quoted(Path("legacy.minisig"))));
  EXPECT_EQ(VerifyMinisignSignatureFile(pub, message_, ReadFile(Path("legacy.minisig")), nullptr),
            SignatureFault::kLegacy);
}

TEST_F(MinisignInteropTest, ItSignsWithKeysThatWeWrote) {
  MinisignSecretKey key;
  ASSERT_TRUE(MakeMinisignKeyPair(&key));
  std::string pub_text;
  ASSERT_TRUE(WriteMinisignPublicKey(PublicPart(key), DefaultPublicKeyComment(key.id), &pub_text));
  WriteFile(Path("ours.pub"), pub_text);
  // Unencrypted (with its checksum, which minisign 0.11 itself leaves zero), and encrypted under
  // cheap limits: minisign derives scrypt's cost from the limits in the file, as we do.
  const std::string password = "pass word";
  for (const std::string* pw : {static_cast<const std::string*>(nullptr), &password}) {
    std::string key_text;
    ASSERT_TRUE(WriteMinisignSecretKey(key, pw, MinisignKdfLimits{1048576, 33554432}, kDefaultSecretKeyComment,
                                       &key_text));
    WriteFile(Path("ours.key"), key_text);
    const std::string feed = pw != nullptr ? "printf '%s\\n' " + Quoted(*pw) + " | " : "";
    ASSERT_TRUE(Shell(feed + "minisign -S -s " + Quoted(Path("ours.key")) + " -m " + Quoted(Path("message")) +
                    " -x " + Quoted(Path("theirs.minisig")) + " -t 'by minisign with our key'"))
        << (pw != nullptr ? "encrypted" : "unencrypted");
    EXPECT_TRUE(MinisignAccepts("ours.pub", "theirs.minisig"));
    EXPECT_EQ(VerifyMinisignSignatureFile(PublicPart(key), message_, ReadFile(Path("theirs.minisig")), nullptr),
              SignatureFault::kNone);
  }
}

}  // namespace
}  // namespace quarvel
