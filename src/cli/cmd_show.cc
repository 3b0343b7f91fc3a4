/*
 * Implements kmd show and kmd verify. Both read a diff's directory and follow its data blocks;
 * only when that structure is sound is a sealed diff's content compared with its seal through
 * SealVerifier, which names every damaged entry. show prints whatever could be read, even from a
 * damaged diff, as text or JSON, and then still fails. verify stops at the first failure and
 * prints only a verdict and the signer's standing. The helpers turn a DiffCheck and the list of
 * damaged indexes into the messages both commands share.
 */
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/fault_text.h"
#include "cli/output.h"
#include "cli/signing.h"
#include "engine/diff/diff_check.h"
#include "engine/diff/diff_reader.h"
#include "engine/diff/seal_check.h"
#include "fileio/fileio.h"

namespace quarvel::kmd {

namespace {

// "entry I (NAME)", or the header and directory for -1.
std::string DamagedText(const std::vector<int>& damaged, const SBNdtAry& changes) {
  // For example, damaged {-1, 2} gives "the header or directory, entry 2 (NAME)", with entry 2's
  // shown name in place of NAME.
  std::string text;
  for (const int i : damaged) {
    if (!text.empty()) text += ", ";
    text += i < 0 ? std::string("the header or directory")
                  : "entry " + std::to_string(i) + " (" + ShownEntry(changes[static_cast<std::size_t>(i)]) + ")";
  }
  return text;
}

// Compares a sealed diff's bytes with its seal. kNone, or the failure with `damaged` filled.
DiffCheck Verify(const std::string& path, const std::vector<DiffBlock>& blocks, const SealState& seal,
                 std::vector<int>* damaged) {
  // The list is cleared first, so an unsealed diff returns an empty list together with a default
  // DiffCheck, which counts as success.
  damaged->clear();
  if (!seal.sealed) return {};
  SealVerifier verifier(path, blocks, seal);
  return verifier.Finish(damaged);
}

// The seal's line: "sealed, N entries verified" or "not sealed".
std::string SealLine(const SealState& seal, std::size_t entries) {
  if (!seal.sealed) return "not sealed";
  // With entries = 1 this gives "sealed, 1 entry verified"; with 3 it gives "sealed, 3 entries
  // verified".
  return "sealed, " + std::to_string(entries) + (entries == 1 ? " entry" : " entries") + " verified";
}

// The error of a failed check, with every damaged entry.
std::string CheckText(const DiffCheck& check, const std::vector<int>& damaged, const SBNdtAry& changes) {
  std::string text = DiffFaultText(check.fault);
  // A digest mismatch lists every damaged entry. Any other fault names at most the one entry in
  // check.entry, and only when that index lies within the directory; a negative or out-of-range
  // index adds nothing.
  if (check.fault == DiffFault::kDigestMismatch) return text + ": " + DamagedText(damaged, changes);
  if (check.entry >= 0 && static_cast<std::size_t>(check.entry) < changes.size()) {
    text += " (entry " + std::to_string(check.entry) + ": " + ShownEntry(changes[static_cast<std::size_t>(check.entry)]) + ")";
  }
  return text;
}

}  // namespace

int RunShow(const ShowArgs& args) {
  if (args.file.empty()) return Fail(kExitUsage, "FILE must not be empty");
  std::string path;
  if (!FromArg(args.file, "file name", &path)) return kExitUsage;
  SBNdtAry changes;
  std::string description;
  // OpenDiffFile returns kFileWrongMagic, some other negative value on failure, or an open
  // descriptor that must be closed on every path below.
  const int fd = OpenDiffFile(path, changes, description);
  if (fd == kFileWrongMagic) return Fail(kExitFailed, args.file + ": not a diff file");
  if (fd < 0) return Fail(kExitFailed, args.file + ": cannot be opened");
  // The descriptor is closed before this failure is returned.
  if (DirectoryCut()) {
    FileClose(fd);
    return Fail(kExitFailed, args.file + ": " + DiffFaultText(DiffFault::kDirectoryCut));
  }
  // Block lengths as far as the blocks can be followed; a damaged diff still shows its directory.
  std::vector<DiffBlock> blocks;
  SealState seal;
  // `blocks` is filled as far as the blocks can be followed, so it can be shorter than `changes`
  // when the check fails.
  DiffCheck check = CheckDiffBlocks(fd, changes, &blocks, &seal);
  FileClose(fd);
  std::vector<int> damaged;
  // The seal is compared only when the structure check passed; otherwise `damaged` stays empty and
  // the structural fault is what is reported.
  if (check.ok()) check = Verify(path, blocks, seal, &damaged);
  // The search is linear; -1 in `damaged` never matches an entry index, so the header's damage
  // marks no entry.
  auto isDamaged = [&](int i) { return std::find(damaged.begin(), damaged.end(), i) != damaged.end(); };

  if (args.json) {
    nlohmann::json entries = nlohmann::json::array();
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const SBNdt& c = changes[i];
      nlohmann::json e = {{"op", c.op}, {"type", c.type}, {"name", Utf8(c.name)}, {"title", Utf8(c.title)},
                          {"member", Utf8(c.member)}};
      // An entry past the blocks that could be followed gets a null block_length instead of a
      // number.
      e["block_length"] = i < blocks.size() ? nlohmann::json(blocks[i].length) : nlohmann::json(nullptr);
      if (seal.sealed) {
        e["base"] = ItemJson(seal.seal.bases[i]);
        // An entry is verified when the whole check passed, or when the failure is a digest
        // mismatch that did not name this entry; any other fault marks every entry as not
        // verified.
        e["verified"] = check.ok() || (check.fault == DiffFault::kDigestMismatch && !isDamaged(static_cast<int>(i)));
      }
      entries.push_back(e);
    }
    nlohmann::json out = {{"description", Utf8(description)}, {"sealed", seal.sealed}, {"entries", entries}};
    // The signer's standing is included even when the check failed.
    out["signature"] = SignerJson(StandingOf(seal, TrustedKeysHere()));
    if (!check.ok()) out["fault"] = CheckText(check, damaged, changes);
    // Every entry whose bytes differ from the seal, -1 for the header and directory.
    if (seal.sealed) out["damaged"] = damaged;
    PrintJson(out);
  } else {
    std::printf("description: %s\n", Utf8(description).c_str());
    std::printf("entries: %zu\n", changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const SBNdt& c = changes[i];
      std::string where = Utf8(c.name);
      if (!c.member.empty()) where += "/" + Utf8(c.member);
      const std::string size = i < blocks.size() ? std::to_string(blocks[i].length) + " bytes" : "no block";
      std::string base;
      if (seal.sealed && seal.seal.bases[i].kind != BaseKind::kNone) base = ", made against " + ItemText(seal.seal.bases[i]);
      const char* mark = isDamaged(static_cast<int>(i)) ? "  DAMAGED" : "";
      std::printf("%4zu  %s  (%s, %s%s)%s\n", i, ChangeLine(c).c_str(), where.c_str(), size.c_str(), base.c_str(), mark);
    }
    // The seal and signature lines are printed only when the structure was sound; a digest
    // mismatch prints "damaged" as the seal line.
    if (check.ok() || check.fault == DiffFault::kDigestMismatch) {
      std::printf("seal: %s\n", check.ok() ? SealLine(seal, changes.size()).c_str() : "damaged");
      std::printf("signature: %s\n", SignerLine(StandingOf(seal, TrustedKeysHere())).c_str());
    }
  }
  // What could be read is shown; a damaged diff still fails, as verify does, so that scripts can tell.
  std::fflush(stdout);
  // The exit code still reports the failure after everything has been printed.
  if (!check.ok()) return Fail(kExitFailed, args.file + ": " + CheckText(check, damaged, changes));
  return kExitOk;
}

// CheckDiffFile opens and checks the whole file itself, and the seal is compared only when that
// check succeeds, as in RunShow.
int RunVerify(const VerifyArgs& args) {
  const std::string& file = args.file;
  if (file.empty()) return Fail(kExitUsage, "FILE must not be empty");
  std::string path;
  if (!FromArg(file, "file name", &path)) return kExitUsage;
  SBNdtAry changes;
  std::string description;
  std::vector<DiffBlock> blocks;
  SealState seal;
  DiffCheck check = CheckDiffFile(path, &changes, &description, &blocks, &seal);
  std::vector<int> damaged;
  if (check.ok()) check = Verify(path, blocks, seal, &damaged);
  if (!check.ok()) {
    if (args.json) {
      // With --json the failure is printed as a JSON object, and Fail then reports it again and
      // supplies the exit code.
      const nlohmann::json out = {{"ok", false}, {"fault", CheckText(check, damaged, changes)}, {"damaged", damaged}};
      PrintJson(out);
    }
    return Fail(kExitFailed, file + ": " + CheckText(check, damaged, changes));
  }
  const SignerStanding signer = StandingOf(seal, TrustedKeysHere());
  if (args.json) {
    const nlohmann::json out = {{"ok", true}, {"sealed", seal.sealed}, {"entries", changes.size()},
                                {"signature", SignerJson(signer)}};
    PrintJson(out);
    return kExitOk;
  }
  // An unsealed diff whose structure is sound passes with "ok, not sealed".
  std::printf("%s\n", seal.sealed ? SealLine(seal, changes.size()).c_str() : "ok, not sealed");
  std::printf("%s\n", SignerLine(signer).c_str());
  return kExitOk;
}

}  // namespace quarvel::kmd
