#include "host/platform/console_mode.h"

#include <windows.h>

namespace bridge {

std::uint32_t inputModeWithoutQuickEdit(std::uint32_t mode) {
  return (mode & ~static_cast<std::uint32_t>(ENABLE_QUICK_EDIT_MODE)) | ENABLE_EXTENDED_FLAGS;
}

bool turnOffQuickEdit() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  // GetConsoleMode fails on anything but a console.
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return false;
  return SetConsoleMode(input, inputModeWithoutQuickEdit(mode)) != 0;
}

}  // namespace bridge
