// Stack traces with RtlCaptureStackBackTrace, which walks the x64 unwind tables.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "host/platform/stack_trace.h"

namespace bridge {

namespace {

constexpr std::size_t kLimit = 64 * 1024;

// The file name, without its folder, of the module loaded at `base`, in UTF-8.
std::string moduleName(HMODULE base) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(base, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return "?";
  const wchar_t* name = path + length;
  while (name > path && name[-1] != L'\\' && name[-1] != L'/') --name;
  char utf8[MAX_PATH * 3];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
  return bytes > 0 ? std::string(utf8) : "?";
}

// "module+0xoffset", or the bare address where no module holds it (generated code).
std::string describeFrame(void* address) {
  char text[32];
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
  }
  const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
  std::snprintf(text, sizeof text, "+0x%llx", static_cast<unsigned long long>(offset));
  return moduleName(module) + text;
}

}  // namespace

namespace stack_frames {

int capture(void** frames, int skip) {
  // The x64 unwind tables that the compiler emits for every function let Windows walk the stack
  // without symbols or frame pointers.
  return RtlCaptureStackBackTrace(static_cast<ULONG>(1 + skip), kMaxFrames, frames, nullptr);
}

std::string describe(void* const* frames, int count) {
  std::string trace;
  for (int i = 0; i < count && trace.size() < kLimit; ++i) trace.append(describeFrame(frames[i])).push_back('\n');
  if (trace.size() > kLimit) trace.resize(kLimit);
  return trace;
}

}  // namespace stack_frames

}  // namespace bridge
