/*
 * Builds the CP932 texts the dialogs show about a signature: a short field and a longer
 * confirmation line from a SignerStanding, and a message listing trusted-keys files that could not
 * be read or held bad lines. The publisher and the trusted name arrive as UTF-8 and pass through
 * Shown before they are joined with the fixed CP932 labels.
 */
#include "dialogs/signer_text.h"

#include "engine/trust/minisign_text.h"
#include "platform/text.h"

namespace quarvel {

namespace {

// 署名なし
const char kUnsigned[] = "\x8F\x90\x96\xBC\x82\xC8\x82\xB5";
// 信頼済み
const char kTrusted[] = "\x90\x4D\x97\x8A\x8D\xCF\x82\xDD";
// この環境で信頼されていない鍵
const char kUntrusted[] = "\x82\xB1\x82\xCC\x8A\xC2\x8B\xAB\x82\xC5\x90\x4D\x97\x8A\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x8C\xAE";
// 鍵
const char kKey[] = "\x8C\xAE";
// ﾁｬﾈﾙ
const char kChannel[] = "\xC1\xAC\xC8\xD9";
// 連番
const char kSequence[] = "\x98\x41\x94\xD4";
// 署名: 
const char kSignature[] = "\x8F\x90\x96\xBC\x3A\x20";
// 、
const char kComma[] = "\x81\x41";
// 信頼済み: 
const char kTrustedAs[] = "\x90\x4D\x97\x8A\x8D\xCF\x82\xDD\x3A\x20";
// 信頼する鍵のﾌｧｲﾙを読めません。その鍵は信頼されません:
const char kKeysFileUnreadable[] = "\x90\x4D\x97\x8A\x82\xB7\x82\xE9\x8C\xAE\x82\xCC\xCC\xA7\xB2\xD9\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42\x82\xBB\x82\xCC\x8C\xAE\x82\xCD\x90\x4D\x97\x8A\x82\xB3\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x3A";
// 信頼する鍵のﾌｧｲﾙに鍵ではない行があります。その行は何も信頼しません:
const char kKeysFileBadLine[] = "\x90\x4D\x97\x8A\x82\xB7\x82\xE9\x8C\xAE\x82\xCC\xCC\xA7\xB2\xD9\x82\xC9\x8C\xAE\x82\xC5\x82\xCD\x82\xC8\x82\xA2\x8D\x73\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42\x82\xBB\x82\xCC\x8D\x73\x82\xCD\x89\xBD\x82\xE0\x90\x4D\x97\x8A\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x3A";
// 行目
const char kLine[] = "\x8D\x73\x96\xDA";

// UTF-8 text of a signature as the dialogs show it; a character without a CP932 form becomes "?".
std::string Shown(const std::string& utf8) {
  // If any character lacks a CP932 form, the whole text falls back to byte-by-byte replacement.
  // ASCII bytes stay, and every byte of 0x80 or above becomes '?', so a three-byte UTF-8 character
  // turns into three question marks.
  std::string out;
  if (Utf8ToCp932(utf8, &out)) return out;
  out.clear();
  for (const char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}


std::string ChannelAndSequence(const SignedBy& by) {
  // by.channel is appended as stored, without Shown, unlike the publisher. The sequence is written
  // in decimal.
  return std::string(" ") + kChannel + " " + by.channel + " " + kSequence + " " + std::to_string(by.sequence);
}

}  // namespace

std::string SignerField(const SignerStanding& s) {
  // The unsigned case returns before by is read, so its fields play no part.
  if (s.trust == SignerTrust::kUnsigned) return kUnsigned;
  return Shown(s.by.publisher) + ChannelAndSequence(s.by) + " (" +
         (s.trust == SignerTrust::kTrusted ? kTrusted : kUntrusted) + ")";
}

std::string SignerLine(const SignerStanding& s) {
  if (s.trust == SignerTrust::kUnsigned) return std::string(kSignature) + kUnsigned;
  std::string line = std::string(kSignature) + Shown(s.by.publisher) + " (" + kKey + " " + KeyIdHex(s.key.id) + ")" +
                     ChannelAndSequence(s.by) + kComma + SigningTimeText(s.by.time) + kComma;
  // The trusted form names s.trustedName, the name under which the key is trusted here, not the
  // publisher from the signature.
  return line + (s.trust == SignerTrust::kTrusted ? std::string(kTrustedAs) + Shown(s.trustedName) : kUntrusted);
}

// Unreadable files are gathered in one block and files with bad lines in another, each under its
// own heading. A file with bad lines lists their numbers after its path, for example a path
// followed by 3 and 17, each with the line suffix. A heading is added only when its block has
// entries, and a newline separates the two blocks.
std::string KeysFileMessage(const std::vector<KeysFileProblem>& problems) {
  std::string unreadable, bad;
  for (const KeysFileProblem& p : problems) {
    if (p.unreadable) {
      unreadable += "\n" + p.path;
      continue;
    }
    bad += "\n" + p.path;
    for (const int line : p.badLines) bad += " " + std::to_string(line) + kLine;
  }
  std::string text;
  if (!unreadable.empty()) text += kKeysFileUnreadable + unreadable;
  if (!bad.empty()) text += (text.empty() ? "" : "\n") + std::string(kKeysFileBadLine) + bad;
  return text;
}

}  // namespace quarvel
