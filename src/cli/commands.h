// The subcommands of kmd. Each takes its parsed arguments (host text) and returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "cli/signing.h"

namespace quarvel::kmd {

struct AnalyseArgs {
  std::string oldDir, menuDir, extensions = "*", output, comment;
  bool outputGiven = false;  // -o was given (perhaps empty)
  bool content = false;      // compare files by their bytes instead of their stamps
  bool plain = false;        // write the base format, without a seal
  SignArgs sign;
};
struct CreateArgs {
  std::string menuDir, output, comment;
  std::vector<std::string> items;
  bool plain = false;
  SignArgs sign;
};
struct ShowArgs {
  std::string file;
  bool json = false;
};
struct VerifyArgs {
  std::string file;
  bool json = false;
};
struct ImportArgs {
  std::string file, menuDir, exclude, undo;
  bool dryRun = false;
  bool force = false;      // import over local changes
  bool json = false;       // --dry-run: one JSON object
  bool undoGiven = false;  // --undo was given (perhaps empty)
  bool requireSignature = false;  // only a diff signed by a trusted key (also the settings' policy)
};
struct KeyArgs {
  std::string action;        // generate, trust or list
  std::string name;          // generate: NAME.pub and NAME.key
  std::string file;          // trust: the public key file
  std::string trustName;     // trust: --name
  std::string passwordFile;  // generate
  bool noPassword = false;   // generate: an unencrypted secret key
  bool machine = false;      // trust: the machine's file instead of the user's
  bool json = false;         // list
};
struct SignatureArgs {
  std::string file, output;
};
struct ListArgs {
  std::string menuDir, kind = "menus", argument;
};
struct HistoryArgs {
  std::string menuDir;
  bool json = false;
  int newest = 0;  // -n: only the newest this many records; 0: all
};

int RunAnalyse(const AnalyseArgs& args);
int RunCreate(const CreateArgs& args);
int RunShow(const ShowArgs& args);
int RunVerify(const VerifyArgs& args);
int RunImport(const ImportArgs& args);
int RunList(const ListArgs& args);
int RunRecover(const std::string& menuDir);
int RunHistory(const HistoryArgs& args);
int RunKey(const KeyArgs& args);
int RunSignature(const SignatureArgs& args);

}  // namespace quarvel::kmd
