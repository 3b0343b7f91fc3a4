#include "app/entry.h"

#include "shell/start_switches.h"
#include "shell/ui_services.h"

namespace quarvel {

namespace {

const char kTitleCreate[] = "Velmo \x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x8D\xEC\x90\xAC";  // Velmo 差分ファイル作成
const char kTitleImport[] = "Velmo \x8D\xB7\x95\xAA\x83t\x83@\x83\x43\x83\x8B\x8E\xE6\x8D\x9E";  // Velmo 差分ファイル取込
const char kRegServer[] = "/RegServer";

// The shell passes a path as one quoted token ("%1" in the registered command); the quotes are not
// part of the path. They are dropped when the text is one such token that the argument vector holds
// without them (a file literally named with quotes, as POSIX passes it, keeps them). Any other text
// stays as it is.
std::string UnquotedPath(const std::vector<std::string>& argv, const std::string& text) {
  const bool oneToken = text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
                        text.find('"', 1) == text.size() - 1;
  if (!oneToken) return text;
  const std::string inner = text.substr(1, text.size() - 2);
  return argv.size() == 2 && argv[1] == inner ? inner : text;
}

// The arguments after the program name, one space between each.
std::string JoinArguments(const std::vector<std::string>& argv) {
  std::string text;
  for (std::size_t i = 1; i < argv.size(); ++i) text += (i > 1 ? " " : "") + argv[i];
  return text;
}

}  // namespace

EntryPlan PlanEntry(const std::vector<std::string>& argv, const std::string& argumentText) {
  // The switches "-M" and "-S" are settings (ReadSettings takes them), never a diff's path: the mode
  // is chosen from what is left. Without a switch the text stays exactly as the system delivered it.
  const StartArguments split = SplitStartSwitches(argv);
  const std::vector<std::string>& args = split.rest;
  const std::string text = split.switches.empty() ? argumentText : JoinArguments(args);
  EntryPlan plan;
  plan.title = args.size() <= 1 ? kTitleCreate : kTitleImport;
  plan.registerOnly = args.size() == 2 && args[1] == kRegServer;
  plan.registerFirst = args.size() == 1;
  if (!text.empty()) {
    plan.dialog = ModeDialog::kImport;
    plan.diffPath = UnquotedPath(args, text);
  }
  return plan;
}

int MainWindowShowState(int requested) { return requested == 0 || requested == 7 ? requested : 1; }

int RunEntry(const std::vector<std::string>& argv, const std::string& argumentText, EntryHost& host) {
  EntryPlan plan = PlanEntry(argv, argumentText);
  SetApplicationTitle(plan.title);  // the caption of every message box that gives none
  if (plan.registerOnly) {
    host.RegisterServer();
    return 0;
  }
  if (plan.registerFirst) host.RegisterServer();
  return host.Run(plan);
}

}  // namespace quarvel
