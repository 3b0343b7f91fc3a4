/*
 * Reads one line typed at the terminal with echo off: on Windows through the console handles,
 * elsewhere through /dev/tty. The old terminal mode is restored and a newline is written before
 * returning. Trailing line-end characters are dropped, *password is set only on success, and the
 * local copy of the typed text is wiped.
 */
#include "platform/password_prompt.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "platform/signing_crypto.h"

namespace quarvel {

#ifdef _WIN32

bool ReadPasswordFromTerminal(const std::string& prompt, std::string* password) {
  // CONIN$ and CONOUT$ name the console itself, so the prompt still works when standard input or
  // output is redirected.
  HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  DWORD mode = 0;
  // GetConsoleMode fails for a handle that is not a console; then nothing is read and the result
  // is false.
  const bool console = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode);
  bool ok = false;
  if (console) {
    DWORD n = 0;
    ::WriteConsoleA(out, prompt.data(), static_cast<DWORD>(prompt.size()), &n, nullptr);
    ::SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
    std::vector<wchar_t> line(1024, L'\0');
    DWORD got = 0;
    ok = ::ReadConsoleW(in, line.data(), static_cast<DWORD>(line.size() - 1), &got, nullptr) != 0;
    ::SetConsoleMode(in, mode);
    ::WriteConsoleA(out, "\r\n", 2, &n, nullptr);
    while (got > 0 && (line[got - 1] == L'\n' || line[got - 1] == L'\r')) --got;
    if (ok) {
      // The first call only measures the UTF-8 length: for example, "pässwort" is 8 wide
      // characters but 9 bytes, since ä takes two.
      const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(got), nullptr, 0, nullptr, nullptr);
      password->assign(static_cast<std::size_t>(bytes), '\0');
      if (bytes > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(got), &(*password)[0], bytes, nullptr, nullptr);
      }
    }
    WipeBytes(line.data(), line.size() * sizeof(wchar_t));
  }
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  return ok;
}

#else

bool ReadPasswordFromTerminal(const std::string& prompt, std::string* password) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  termios old{};
  if (::tcgetattr(fd, &old) != 0) {
    ::close(fd);
    return false;
  }
  termios quiet = old;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  // Canonical mode makes the terminal deliver input a line at a time, while the echo stays off.
  quiet.c_lflag |= ICANON;
  bool ok = ::write(fd, prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size()) &&
            ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  std::string line;
  while (ok) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n != 1) {
      // End of input after some characters still counts as a password; Ctrl+D on an empty line, or
      // a read error, fails.
      ok = n == 0 && !line.empty();
      break;
    }
    if (c == '\n') break;
    line += c;
  }
  ::tcsetattr(fd, TCSAFLUSH, &old);
  const ssize_t newline = ::write(fd, "\n", 1);
  static_cast<void>(newline);
  ::close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The swap moves the old contents of *password into line, so they are wiped too; on failure
  // *password is left unchanged.
  if (ok) password->swap(line);
  WipeBytes(line.data(), line.size());
  return ok;
}

#endif

}  // namespace quarvel
