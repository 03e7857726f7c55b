#include "host/stack_trace.h"

#if defined(__GLIBC__)
#include <execinfo.h>

#include <cstdlib>
#endif

namespace bridge {

std::string currentStackTrace() {
  std::string trace;
#if defined(__GLIBC__)
  void* frames[64];
  const int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  if (symbols == nullptr) return trace;
  for (int i = 0; i < count && trace.size() < 64 * 1024; ++i) trace.append(symbols[i]).push_back('\n');
  std::free(symbols);
  if (trace.size() > 64 * 1024) trace.resize(64 * 1024);
#endif
  return trace;
}

}  // namespace bridge
