/*
 * Builds a diff from named items in a menu directory. Each ITEM of the form KIND:NAME becomes an
 * add-or-replace change whose title is read from the item's own header, and WriteDiff writes the
 * list. RunCreate checks the arguments, the directory, the output and the signing key before any
 * item is read. ItemChange resolves one item through a LibraryLookup that lives only while the
 * items are read. The first item that is malformed or names nothing ends the run with its code, so
 * nothing is written. The changes are printed only after the diff has been written.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/busy_dir.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/write_diff.h"
#include "fileio/fileio.h"
#include "menufiles/headers.h"
#include "menufiles/library_lookup.h"
#include "platform/platform.h"

namespace quarvel::kmd {

namespace {

// The change for one ITEM, with the title its header gives, as the creation dialog's listings show it.
// Returns kExitOk, or the exit code (with the error printed) for an item that is malformed or names
// nothing in the menu directory.
int ItemChange(const std::string& menuDir, const std::string& item, LibraryLookup& libraries, SBNdt* change) {
  // The kind is the text before the first colon. "menu", ":x" and "menu:" all fail the test below:
  // the first has no colon, the second an empty kind, the third an empty name.
  const std::size_t colon = item.find(':');
  const std::string kind = colon == std::string::npos ? "" : item.substr(0, colon);
  std::string rest;
  if (kind.empty() || item.size() == colon + 1) {
    return Fail(kExitUsage, "bad item '" + item + "': use menu:, lib:, doc:, common: or file: and a name");
  }
  // The name is everything after the first colon, so any later colons stay in the name.
  if (!FromArg(item.substr(colon + 1), "item", &rest)) return kExitUsage;
  change->op = kOpAddOrReplace;
  change->name = rest;
  std::string missing;
  std::int32_t number = 0;
  std::uint32_t count = 0, length = 0;
  if (kind == "menu") {
    change->type = MenuFile;
    // The menu file is opened only for its title and number and is closed at once; a negative
    // descriptor counts as missing.
    const int fd = OpenMenuFile(SSMenu{}, &number, &change->title, menuDir + rest);
    if (fd < 0) missing = "no menu file ";
    else FileClose(fd);
  } else if (kind == "lib" || kind == "doc") {
    change->type = DocumentLibrary;
    if (kind == "doc") {
      // The item is split at the first slash: doc:A.SSD/B/C gives the library A.SSD as the name
      // and B/C as the member.
      const std::size_t slash = rest.find('/');
      if (slash == std::string::npos || slash + 1 == rest.size()) {
        return Fail(kExitUsage, "bad item '" + item + "': use doc:LIBRARY.SSD/DOCUMENT");
      }
      change->name = rest.substr(0, slash);
      change->member = rest.substr(slash + 1);
      SSDocInfo doc;
      // The shared lookup finds the document and fills the change's title; a negative result
      // counts as missing.
      if (libraries.Find(menuDir + change->name, change->member, &doc, &change->title) < 0) {
        missing = "no document " + Utf8(change->member) + " in library ";
      }
    } else {
      const int fd = OpenDocLib(SSDlib{}, &count, &length, &number, &change->title, menuDir + rest);
      if (fd < 0) missing = "no document library ";
      else FileClose(fd);
    }
  } else if (kind == "common") {
    change->type = CommonLibrary;
    const int fd = OpenComLib(SSVlib{}, &count, &length, &number, &change->title, menuDir + rest);
    if (fd < 0) missing = "no common library ";
    else FileClose(fd);
  } else if (kind == "file") {
    change->type = OtherFile;
    std::uint32_t attrs = 0;
    // A file item must exist and be neither a directory nor a symbolic link.
    if (Host().GetAttributes(menuDir + rest, &attrs) != 0 || (attrs & (kAttrDirectory | kAttrLink))) {
      missing = "no file ";
    }
  } else {
    return Fail(kExitUsage, "bad item '" + item + "': unknown kind '" + kind + "'");
  }
  // A missing item is a failure, not a usage error. For a document, the name in the message is its
  // library, since change->name was narrowed to it.
  if (!missing.empty()) return Fail(kExitFailed, missing + Utf8(change->name) + " in " + Utf8(menuDir));
  return kExitOk;
}

}  // namespace

int RunCreate(const CreateArgs& args) {
  std::string menuDir, output, comment;
  if (const int r = DirArg(args.menuDir, "MENU_DIR", &menuDir); r != kExitOk) return r;
  // The menu directory must be idle before any of its items is read.
  if (const int r = IdleDir(menuDir, args.menuDir, true); r != kExitOk) return r;
  if (const int r = OutputArg(args.output, {args.menuDir}, &output); r != kExitOk) return r;
  if (!FromArg(args.comment, "comment", &comment)) return kExitUsage;
  // The key is read (and its password asked) before any work, so that a wrong one costs nothing.
  if (const int r = CheckSignArgs(args.sign); r != kExitOk) return r;
  DiffSigner signer;
  if (!args.sign.key.empty()) {
    if (args.plain) return Fail(kExitUsage, "--sign needs the seal: it cannot go with --plain");
    if (const int r = LoadSigner(args.sign, &signer); r != kExitOk) return r;
  }
  SBNdtAry changes;
  {
    LibraryLookup libraries;  // closed before the diff is written
    for (const std::string& item : args.items) {
      SBNdt change;
      // The first failing item ends the run, and the changes gathered so far are dropped.
      if (const int code = ItemChange(menuDir, item, libraries, &change); code != kExitOk) return code;
      changes.push_back(change);
    }
  }
  // The seal is written unless --plain is given; the empty second argument gives the entries no
  // base.
  WriteOptions options(!args.plain, "");
  if (!args.sign.key.empty()) options.signer = &signer;
  if (const int r = WriteDiff(output, menuDir, changes, comment, args.output, options); r != kExitOk) return r;
  // The changes are listed only once WriteDiff has succeeded.
  for (const SBNdt& c : changes) std::printf("%s\n", ChangeLine(c).c_str());
  return kExitOk;
}

}  // namespace quarvel::kmd
