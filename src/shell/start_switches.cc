/*
 * Splits the argument vector in one pass: each "-M" or "-S" switch and its value leave the rest,
 * which keeps every other argument in its order.
 */
#include "shell/start_switches.h"

namespace quarvel {

namespace {

bool IsSwitchLetter(char c) { return c == 'M' || c == 'S'; }

}  // namespace

StartArguments SplitStartSwitches(const std::vector<std::string>& argv) {
  StartArguments out;
  if (argv.empty()) return out;
  out.rest.push_back(argv[0]);
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.size() < 2 || a[0] != '-' || !IsSwitchLetter(a[1])) {
      out.rest.push_back(a);
      continue;
    }
    StartSwitch s;
    s.letter = a[1];
    if (a.size() > 2) {
      s.value = a.substr(2);
    } else if (i + 1 < argv.size()) {
      // A bare switch consumes the next argument, which then never reaches the rest.
      s.value = argv[++i];
    }
    out.switches.push_back(s);
  }
  return out;
}

}  // namespace quarvel
