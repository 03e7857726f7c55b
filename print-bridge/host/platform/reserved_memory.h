// Address space reserved up front and committed as it is used. Reserving costs the system
// nothing but addresses; only committed memory is charged against the machine's commit limit
// (Windows) or counted as the process's data (Linux), so a region reserved for the most it may
// hold costs what it holds.
#pragma once

#include <cstddef>

namespace bridge {

class ReservedMemory {
 public:
  ReservedMemory() = default;
  ~ReservedMemory();
  ReservedMemory(ReservedMemory&& other) noexcept;
  ReservedMemory& operator=(ReservedMemory&& other) noexcept;
  ReservedMemory(const ReservedMemory&) = delete;
  ReservedMemory& operator=(const ReservedMemory&) = delete;

  // Reserves `bytes` of address space, giving back what was reserved before; false when the
  // system has no room for them.
  bool reserve(size_t bytes);
  // Commits the first `bytes` of the reservation (rounded up to whole pages, never beyond the
  // reservation); false when the system refuses them.
  bool commit(size_t bytes);
  // Gives the whole reservation back.
  void release();

  char* data() const { return base_; }
  size_t committed() const { return committed_; }

 private:
  char* base_ = nullptr;
  size_t reserved_ = 0;
  size_t committed_ = 0;
};

// The platform's calls, one file per platform.
namespace address_space {
size_t pageSize();
// Inaccessible address space; nullptr when there is no room for it.
char* reserve(size_t bytes);
bool commit(char* at, size_t bytes);
void release(char* base, size_t bytes);
}  // namespace address_space

}  // namespace bridge
