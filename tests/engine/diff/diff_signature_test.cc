// A signed diff: what its signature says, and that no change of a byte, no re-sealed forgery and no
// cut record passes the check.
#include <gtest/gtest.h>

#include "engine/diff/diff_check.h"
#include "engine/diff/diff_seal.h"
#include "engine/diff/diff_signature.h"
#include "engine/diff/diff_writer.h"
#include "engine/diff/seal_check.h"
#include "sample/menu_dir_builder.h"
#include "support/checked_diff.h"
#include "support/temp_dir.h"

namespace quarvel {
namespace {

DiffSigner Signer(std::uint8_t which) {
  DiffSigner s;
  for (std::size_t i = 0; i < s.seed.size(); ++i) s.seed.bytes[i] = static_cast<std::uint8_t>(which + i);
  for (std::size_t i = 0; i < s.keyId.size(); ++i) s.keyId[i] = static_cast<std::uint8_t>(which * 3 + i);
  EXPECT_TRUE(Ed25519PublicKeyOf(s.seed, &s.publicKey));
  s.by.publisher = "Head office";
  s.by.channel = "menus";
  s.by.sequence = 42;
  s.by.time = 1765476000;
  return s;
}

// Passes both the check and the digests of every block, as an import would need.
bool Accepted(const std::string& path) {
  const CheckedDiff d = CheckDiff(path);
  if (!d.check.ok()) return false;
  return !d.seal.sealed || SealVerifier(path, d.blocks, d.seal).Finish().ok();
}

class DiffSignatureTest : public ::testing::Test {
 protected:
  DiffSignatureTest() {
    MenuDirBuilder(src_).Menu("A.SST", "Alpha", "menu bytes").File("F.TXT", "text");
  }
  void Write(const DiffSigner* signer, bool seal = true) {
    WriteOptions options(seal, "");
    options.signer = signer;
    const std::string comment = "signed";
    ASSERT_EQ(WriteDiffFile(diff_, src_, changes_, &comment, nullptr, options), 0);
  }

  TempDir tmp_;
  std::string src_ = tmp_.Sub("src");
  std::string diff_ = tmp_.path() + "s.kmd";
  SBNdtAry changes_ = {{kOpAddOrReplace, MenuFile, "A.SST", "Alpha", ""}, {kOpAddOrReplace, OtherFile, "F.TXT", "", ""},
                       {kOpDelete, OtherFile, "OLD.TXT", "", ""}};
};

TEST_F(DiffSignatureTest, ASignedDiffSaysWhoSignedWhatAndAnyChangedByteIsRefused) {
  const DiffSigner signer = Signer(1);
  Write(&signer);
  const CheckedDiff d = CheckDiff(diff_);
  ASSERT_TRUE(d.check.ok());
  ASSERT_TRUE(d.seal.signedDiff);
  EXPECT_EQ(d.seal.signature.keyId, signer.keyId);
  EXPECT_EQ(d.seal.signature.publicKey, signer.publicKey);
  EXPECT_EQ(d.seal.signer.publisher, "Head office");
  EXPECT_EQ(d.seal.signer.channel, "menus");
  EXPECT_EQ(d.seal.signer.sequence, 42u);
  EXPECT_EQ(d.seal.signer.time, 1765476000);

  // Every single-byte change anywhere, the seal and the record included, is refused.
  const std::string bytes = ReadFile(diff_);
  const std::string changed = tmp_.path() + "changed.kmd";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string b = bytes;
    b[i] = static_cast<char>(b[i] ^ 0x20);
    WriteFile(changed, b);
    EXPECT_FALSE(Accepted(changed)) << "byte " << i << " of " << bytes.size();
  }
  // Cut anywhere in the record: refused, never taken for a diff without a signature.
  const std::size_t sealEnd = bytes.size() - d.seal.signature.trustedComment.size() - (74 + 32 + 2 + 64) -
                              kSignatureFooterSize;
  for (std::size_t n = sealEnd + 1; n < bytes.size(); ++n) {
    WriteFile(changed, bytes.substr(0, n));
    EXPECT_FALSE(CheckDiff(changed).check.ok()) << n;
  }
  // Cut at the seal's end: an unsigned sealed diff, which only the policy refuses.
  WriteFile(changed, bytes.substr(0, sealEnd));
  const CheckedDiff stripped = CheckDiff(changed);
  EXPECT_TRUE(stripped.check.ok());
  EXPECT_TRUE(stripped.seal.sealed);
  EXPECT_FALSE(stripped.seal.signedDiff);
}

TEST_F(DiffSignatureTest, AReSealedForgeryKeepsNoSignature) {
  const DiffSigner signer = Signer(1);
  Write(&signer);
  std::string bytes = ReadFile(diff_);
  CheckedDiff d = CheckDiff(diff_);
  ASSERT_TRUE(d.seal.signedDiff);
  // The attacker changes the menu's bytes and seals them anew, as the README's layout allows.
  const DiffBlock& block = d.blocks[0];
  const std::size_t at = static_cast<std::size_t>(block.FileBytesStart());
  bytes[at] = 'M';
  DiffSeal seal = d.seal.seal;
  ASSERT_TRUE(DigestOf(bytes.data() + block.start, 4 + block.length, &seal.blocks[0]));
  const std::size_t blocksEnd = static_cast<std::size_t>(d.blocks.back().start + 4 + d.blocks.back().length);
  const std::string record = bytes.substr(blocksEnd + d.seal.sealBytes.size());
  const std::string forged = tmp_.path() + "forged.kmd";
  WriteFile(forged, bytes.substr(0, blocksEnd) + EncodeSeal(seal) + record);
  EXPECT_EQ(CheckDiff(forged).check.fault, DiffFault::kSignatureBroken);
  // Signed again by a key of the attacker's own: a good signature, by another key.
  std::string resigned;
  const DiffSigner other = Signer(9);
  ASSERT_TRUE(SignSeal(EncodeSeal(seal), other, &resigned));
  WriteFile(forged, bytes.substr(0, blocksEnd) + EncodeSeal(seal) + resigned);
  d = CheckDiff(forged);
  ASSERT_TRUE(d.check.ok());
  EXPECT_EQ(d.seal.signature.publicKey, other.publicKey);
  EXPECT_NE(d.seal.signature.publicKey, signer.publicKey);
  // The record of one diff put after another diff's seal.
  WriteFile(forged, bytes.substr(0, blocksEnd) + EncodeSeal(seal) + record);
  EXPECT_FALSE(CheckDiff(forged).check.ok());
}

TEST_F(DiffSignatureTest, ASignatureNeedsASealAndAPublisherItCanCarry) {
  DiffSigner signer = Signer(1);
  WriteFailure why;
  WriteOptions plain(false, "");
  plain.signer = &signer;
  std::string comment;
  EXPECT_NE(WriteDiffFile(diff_, src_, changes_, &comment, &why, plain), 0);
  EXPECT_EQ(why.fault, WriteFault::kCannotSign);
  signer.by.publisher = "quote\"d";
  WriteOptions sealed(true, "");
  sealed.signer = &signer;
  EXPECT_NE(WriteDiffFile(diff_, src_, changes_, &comment, &why, sealed), 0);
  EXPECT_EQ(why.fault, WriteFault::kCannotSign);
  EXPECT_FALSE(Exists(diff_));
  // A trusted comment of another program (minisign's own, say) over a good signature is not ours.
  signer = Signer(1);
  Write(&signer);
  CheckedDiff d = CheckDiff(diff_);
  SignatureRecord r = d.seal.signature;
  r.trustedComment = "timestamp:1765476000\tfile:s.kmd";
  Blake2b512Digest digest{};
  ASSERT_TRUE(Blake2b512Of(d.seal.sealBytes.data(), d.seal.sealBytes.size(), &digest));
  ASSERT_TRUE(Ed25519Sign(signer.seed, digest.data(), digest.size(), &r.signature));
  const std::string global = std::string(reinterpret_cast<const char*>(r.signature.data()), 64) + r.trustedComment;
  ASSERT_TRUE(Ed25519Sign(signer.seed, global.data(), global.size(), &r.globalSignature));
  SignedBy by;
  EXPECT_EQ(VerifySignedSeal(d.seal.sealBytes, r, &by), SignatureVerdict::kNotOurs);
}

}  // namespace
}  // namespace quarvel
