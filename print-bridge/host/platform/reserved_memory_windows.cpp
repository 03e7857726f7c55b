#include <windows.h>

#include "host/platform/reserved_memory.h"

namespace bridge::address_space {

size_t pageSize() {
  static const size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<size_t>(info.dwPageSize);
  }();
  return size;
}

// MEM_RESERVE takes addresses only; MEM_COMMIT charges the pages against the machine's commit
// limit, which every program on the till shares.
char* reserve(size_t bytes) { return static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS)); }

bool commit(char* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }

void release(char* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

}  // namespace bridge::address_space
