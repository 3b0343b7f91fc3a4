// What the dialogs say of a diff's signature: who signed it and whether that key is trusted here, in
// CP932, and the trusted-keys files that could not be read whole.
#pragma once

#include <string>
#include <vector>

#include "engine/trust/signer_trust.h"

namespace quarvel {

// The import dialog's field: "NAME ﾁｬﾈﾙ C 連番 N (信頼済み)", "… (この環境で信頼されていない鍵)", or
// "署名なし".
std::string SignerField(const SignerStanding& s);
// The line of the confirmation: "署名: NAME (鍵 ID) ﾁｬﾈﾙ C 連番 N、DATE、信頼済み: NAME2" (or the
// untrusted form), or "署名: 署名なし".
std::string SignerLine(const SignerStanding& s);
// A message naming every trusted-keys file that could not be read or holds lines that are not keys
// (a file, its lines); empty when there is none.
std::string KeysFileMessage(const std::vector<KeysFileProblem>& problems);

}  // namespace quarvel
