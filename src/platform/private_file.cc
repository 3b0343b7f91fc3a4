/*
 * Creates a file whose name must not yet exist, writes every byte, flushes it to disk and deletes
 * it again if any later step fails, so callers find a whole file or none; an existing name is
 * reported apart from other failures.
 */
#include "platform/private_file.h"

#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"
#endif

namespace quarvel {

#ifdef _WIN32

int WriteNewPrivateFile(const std::string& path, const std::string& bytes) {
  std::wstring wide;
  if (!Cp932ToWide(path, &wide)) return kPlatformFailed;
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? kPlatformExists : kPlatformFailed;
  }
  DWORD written = 0;
  const bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && ::FlushFileBuffers(h);
  ::CloseHandle(h);
  if (!ok) ::DeleteFileW(wide.c_str());
  return ok ? 0 : kPlatformFailed;
}

#else

int WriteNewPrivateFile(const std::string& path, const std::string& bytes) {
  std::string host;
  if (!Cp932ToUtf8(path, &host)) return kPlatformFailed;
  // O_EXCL with O_NOFOLLOW refuses any existing name, a symbolic link included, instead of writing
  // through it.
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? kPlatformExists : kPlatformFailed;
  bool ok = true;
  // write may take fewer bytes than asked, so it repeats from the offset reached; a result of 0 or
  // -1 ends the loop as a failure.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(host.c_str());
  return ok ? 0 : kPlatformFailed;
}

#endif

}  // namespace quarvel
