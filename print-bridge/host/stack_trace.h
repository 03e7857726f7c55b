#pragma once

#include <string>

namespace bridge {

// The calling thread's stack as text, at most 64 KiB; empty where the platform has no cheap way
// to read it.
std::string currentStackTrace();

}  // namespace bridge
