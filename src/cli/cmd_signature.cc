// kmd signature: a signed diff's signature as minisign checks it: the message (the diff's seal) and
// its .minisig, so that `minisign -Vm PREFIX -p KEY.pub` verifies a diff with minisign itself.
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/fault_text.h"
#include "cli/output.h"
#include "engine/diff/diff_check.h"
#include "engine/trust/minisign_signature.h"
#include "platform/platform.h"

namespace quarvel::kmd {

int RunSignature(const SignatureArgs& args) {
  std::string path, prefix;
  if (args.file.empty()) return Fail(kExitUsage, "FILE must not be empty");
  if (args.output.empty()) return Fail(kExitUsage, "-o must name the message file to write");
  if (!FromArg(args.file, "file name", &path) || !FromArg(args.output, "output", &prefix)) return kExitUsage;
  // The message and its signature are new files beside the diff, never the diff itself.
  for (const std::string& out : {prefix, prefix + ".minisig"}) {
    if (Host().SameFile(out, path)) return Fail(kExitUsage, "-o would write over the diff " + args.file + "; name another file");
  }
  SBNdtAry changes;
  std::string description;
  SealState seal;
  const DiffCheck check = CheckDiffFile(path, &changes, &description, nullptr, &seal);
  if (!check.ok()) return Fail(kExitFailed, args.file + ": " + DiffFaultText(check.fault));
  if (!seal.signedDiff) return Fail(kExitFailed, args.file + ": not signed");
  MinisignSignature signature;
  signature.untrustedComment = "signature of the seal of a Quarvel diff";
  signature.blob[0] = 'E';
  signature.blob[1] = 'D';
  std::copy(seal.signature.keyId.begin(), seal.signature.keyId.end(), signature.blob.begin() + 2);
  std::copy(seal.signature.signature.begin(), seal.signature.signature.end(), signature.blob.begin() + 10);
  signature.trustedComment = seal.signature.trustedComment;
  signature.globalSignature = seal.signature.globalSignature;
  if (Host().WriteSmallFile(prefix, seal.sealBytes) != 0 ||
      Host().WriteSmallFile(prefix + ".minisig", WriteMinisignSignature(signature)) != 0) {
    return Fail(kExitFailed, "cannot write " + args.output + " and " + args.output + ".minisig");
  }
  std::printf("wrote %s (the seal, %zu bytes) and %s.minisig\n", args.output.c_str(), seal.sealBytes.size(),
              args.output.c_str());
  return kExitOk;
}

}  // namespace quarvel::kmd
