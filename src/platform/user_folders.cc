/*
 * Finds the user's documents folder and the user and machine settings folders, from the Windows
 * shell on Windows and from environment variables and user-dirs.dirs elsewhere. Each result is
 * CP932 and ends with one separator. A folder that cannot be found or converted gives an empty
 * string.
 */
#include "platform/user_folders.h"

#include <sstream>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include "platform/win32_text.h"
#else
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/text.h"
#endif

namespace quarvel {

std::string XdgDocumentsDir(const std::string& userDirsText, const std::string& home) {
  std::istringstream in(userDirsText);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // Only lines starting exactly with the key match, so indented or commented lines are skipped.
    // The first match wins.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is replaced. For example, "$HOME/Docs" with home "/home/a" gives
    // "/home/a/Docs".
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    return value;
  }
  return "";
}

#ifdef _WIN32

std::string DocumentsDir() {
  wchar_t buffer[MAX_PATH];
  if (::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return "";
  std::string dir;
  if (!WideToCp932(buffer, &dir) || dir.empty()) return "";
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

std::string UserSettingsDir() {
  wchar_t buffer[MAX_PATH];
  if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return "";
  std::string dir;
  if (!WideToCp932(buffer, &dir) || dir.empty()) return "";
  if (dir.back() != '\\') dir += '\\';
  return dir + "Quarvel\\";
}

std::string MachineSettingsDir() {
  wchar_t buffer[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more means the buffer was too small, so the result is refused.
  if (n == 0 || n >= MAX_PATH) return "";
  std::string dir;
  if (!WideToCp932(std::wstring(buffer, n), &dir) || dir.empty()) return "";
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

#else

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string UserSettingsDir() {
  std::string dir;
  // A relative XDG_CONFIG_HOME or HOME is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    dir = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    dir = std::string(home) + "/.config";
  } else {
    return "";
  }
  std::string cp932;
  if (!Utf8ToCp932(dir, &cp932) || cp932.empty()) return "";
  if (cp932.back() != '/') cp932 += '/';
  return cp932;
}

std::string MachineSettingsDir() { return "/etc/quarvel/"; }

std::string DocumentsDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return "";
  std::string config = std::string(home) + "/.config";
  // Reads user-dirs.dirs from the folder UserSettingsDir uses, but HOME must be absolute even when
  // XDG_CONFIG_HOME is set.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') config = xdg;
  std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  std::string dir = XdgDocumentsDir(text.str(), home);
  // A missing file, a missing key or a folder that does not exist falls back to home.
  if (dir.empty() || !IsDirectory(dir)) dir = home;
  std::string cp932;
  // A path with characters CP932 lacks gives empty rather than home.
  if (!Utf8ToCp932(dir, &cp932) || cp932.empty()) return "";
  if (cp932.back() != '/') cp932 += '/';
  return cp932;
}

#endif

}  // namespace quarvel
