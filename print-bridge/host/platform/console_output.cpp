#include "host/platform/console_output.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace bridge {

#ifdef _WIN32

void writeToStandardError(std::string_view utf8) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) {
    std::wstring wide(utf8.size(), L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    DWORD written = 0;
    WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

#else

void writeToStandardError(std::string_view utf8) {
  // One write(2) for the whole entry; a pipe that takes it in parts gets the rest at once.
  while (!utf8.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, utf8.data(), utf8.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    utf8.remove_prefix(static_cast<size_t>(n));
  }
}

#endif

}  // namespace bridge
