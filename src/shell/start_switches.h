// The start switches "-M" (the menu directory) and "-S" (its file name): found in the argument vector,
// joined to their value ("-M/srv/menu") or apart from it ("-M /srv/menu"), and taken out of what the
// mode is chosen from.
#pragma once

#include <string>
#include <vector>

namespace quarvel {

struct StartSwitch {
  char letter = 0;    // 'M' or 'S' (exact case: "-m" is no switch)
  std::string value;  // empty when the switch came last, without a value
};

struct StartArguments {
  std::vector<std::string> rest;      // the argument vector without the switches, program name first
  std::vector<StartSwitch> switches;  // in command-line order
};

// Splits `argv` (program name first). An argument "-M" or "-S" alone takes the next argument as its
// value; any other argument that starts with "-M" or "-S" carries its value after those two bytes.
StartArguments SplitStartSwitches(const std::vector<std::string>& argv);

}  // namespace quarvel
