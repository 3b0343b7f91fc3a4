// A password typed at the terminal, not shown as it is typed.
#pragma once

#include <string>

namespace quarvel {

// Writes `prompt` (UTF-8) to the terminal, reads one line from it with the echo off, and restores
// the terminal. The password comes as UTF-8, as minisign takes it. False when there is no terminal
// (standard input is not one, or the console cannot be opened) or the read failed.
bool ReadPasswordFromTerminal(const std::string& prompt, std::string* password);

}  // namespace quarvel
