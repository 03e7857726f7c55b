#include <sys/mman.h>
#include <unistd.h>

#include "host/platform/reserved_memory.h"

namespace bridge::address_space {

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Linux charges a private page against the commit limit, and counts it in VmData, once it is
// writable: a PROT_NONE mapping is addresses only.
char* reserve(size_t bytes) {
  void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : static_cast<char*>(base);
}

bool commit(char* at, size_t bytes) { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }

void release(char* base, size_t bytes) { munmap(base, bytes); }

}  // namespace bridge::address_space
