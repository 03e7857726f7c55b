#pragma once

#include <string>

namespace bridge {

// The calling thread's stack as text, one frame a line, at most 64 KiB; empty where the platform
// has no cheap way to read it. A shipped build has no symbols: on Windows a frame reads
// "print-bridge.exe+0x1a2b3", the module and the offset from its base, which the map of that
// build turns into a function.
std::string currentStackTrace();

}  // namespace bridge
