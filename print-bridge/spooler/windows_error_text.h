// The operating system's text for a Windows error code.
#pragma once

#include <cstdint>
#include <string>

namespace bridge {

// The system message for the code in US English, else in the system's default language, with
// trailing CR and LF cut; "winapi error #N" when the system has none; "invalid argument" for 0,
// which is what a call that fails without setting the last error reports.
std::string windowsErrorText(std::uint32_t code);

}  // namespace bridge
