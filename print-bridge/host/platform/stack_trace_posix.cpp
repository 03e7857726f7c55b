// Stack traces with glibc's backtrace(). The program exports its symbols (-rdynamic), so that
// frames name their functions.
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "host/platform/stack_trace.h"

namespace bridge {

namespace {

constexpr size_t kLimit = 64 * 1024;

// "./print-bridge(_ZN6bridge11handlePrintEv+0x1f) [0x55d0c0a1b2c3]" with the name demangled:
// "./print-bridge(bridge::handlePrint()+0x1f) [0x55d0c0a1b2c3]".
std::string demangledFrame(std::string_view frame) {
  const size_t open = frame.find('(');
  const size_t plus = frame.find('+', open);
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) return std::string(frame);
  const std::string mangled(frame.substr(open + 1, plus - open - 1));
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                          &std::free);
  if (status != 0 || !name) return std::string(frame);
  return std::string(frame.substr(0, open + 1)) + name.get() + std::string(frame.substr(plus));
}

}  // namespace

namespace stack_frames {

int capture(void** frames, int skip) {
  void* all[kMaxFrames + 8];
  const int total = backtrace(all, kMaxFrames + 8);
  const int first = 1 + skip;  // capture() itself
  int count = 0;
  for (int i = first; i < total && count < kMaxFrames; ++i) frames[count++] = all[i];
  return count;
}

std::string describe(void* const* frames, int count) {
  std::string trace;
  if (count <= 0) return trace;
  const std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return trace;
  for (int i = 0; i < count && trace.size() < kLimit; ++i) trace.append(demangledFrame(symbols.get()[i])).push_back('\n');
  if (trace.size() > kLimit) trace.resize(kLimit);
  return trace;
}

}  // namespace stack_frames

}  // namespace bridge
