/*
 * Writes a diff file of the given changes after refusing every change if any entry has a name no
 * import would accept. While WriteDiffFile runs, a progress display is shown, and a failure is
 * reported through Fail with the fault's text and, when its index is valid, the entry involved. On
 * success with a signer, the signature's details are printed to standard output.
 */
#include "cli/write_diff.h"

#include "cli/fault_text.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "engine/diff/diff_check.h"
#include "engine/trust/minisign_text.h"

#include <cstdio>

namespace quarvel::kmd {

int WriteDiff(const std::string& path, const std::string& menuDir, const SBNdtAry& changes,
              const std::string& comment, const std::string& shown, const WriteOptions& options) {
  // Checked before anything is written, so a refused name leaves no partial file.
  if (const int bad = FirstUnsafeEntry(changes); bad >= 0) {
    return Fail(kExitFailed, "cannot carry " + Utf8(changes[static_cast<std::size_t>(bad)].name) +
                                 ": no import would take that name; nothing was written");
  }
  Progress progress("writing");
  WriteFailure why;
  if (WriteDiffFile(path, menuDir, changes, &comment, &why, options) != 0) {
    std::string text = "could not write the diff file " + shown + ": " + WriteFaultText(why.fault);
    // The failing entry's index is named only when it is non-negative and within the list.
    if (why.entry >= 0 && static_cast<std::size_t>(why.entry) < changes.size()) {
      text += " (entry " + std::to_string(why.entry) + ": " + Utf8(changes[static_cast<std::size_t>(why.entry)].name) + ")";
    }
    return Fail(kExitFailed, text);
  }
  if (options.signer != nullptr) {
    const SignedBy& by = options.signer->by;
    std::printf("signed by %s (key %s) channel %s sequence %llu\n", by.publisher.c_str(),
                KeyIdHex(options.signer->keyId).c_str(), by.channel.c_str(), static_cast<unsigned long long>(by.sequence));
  }
  return kExitOk;
}

}  // namespace quarvel::kmd
