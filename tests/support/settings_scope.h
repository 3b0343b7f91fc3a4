// The settings file (TOVLIN.INI) written for one test and put back afterwards: on POSIX in a scratch
// folder that XDG_CONFIG_HOME names for the guard's lifetime; on Windows in the Windows directory, the
// one place the system reads it from (tests that use this run apart from others that read it there).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "support/temp_dir.h"

namespace quarvel {

class SettingsScope {
 public:
  // `text` is the file's content in CP932, as the settings' values are read.
  explicit SettingsScope(const std::string& text) {
#ifdef _WIN32
    const char* windows = std::getenv("WINDIR");
    file_ = std::string(windows != nullptr ? windows : "C:\\windows") + "\\TOVLIN.INI";
    WriteFile(file_, text);
#else
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadXdg_ = old != nullptr;
    if (hadXdg_) oldXdg_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    std::string utf8;
    if (!Cp932ToUtf8(text, &utf8)) utf8 = text;
    WriteFile(dir_.path() + "TOVLIN.INI", utf8);
#endif
  }
  ~SettingsScope() {
#ifdef _WIN32
    std::remove(file_.c_str());
#else
    if (hadXdg_) {
      setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
#endif
  }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

 private:
#ifdef _WIN32
  std::string file_;
#else
  TempDir dir_;
  bool hadXdg_ = false;
  std::string oldXdg_;
#endif
};

}  // namespace quarvel
