#include "host/platform/reserved_memory.h"

#include <algorithm>
#include <utility>

namespace bridge {

namespace {

size_t roundUpToPages(size_t bytes) {
  const size_t page = address_space::pageSize();
  return (bytes + page - 1) / page * page;
}

}  // namespace

ReservedMemory::~ReservedMemory() { release(); }

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      committed_(std::exchange(other.committed_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
  if (this != &other) {
    release();
    base_ = std::exchange(other.base_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
    committed_ = std::exchange(other.committed_, 0);
  }
  return *this;
}

bool ReservedMemory::reserve(size_t bytes) {
  release();
  if (bytes == 0) return true;
  const size_t size = roundUpToPages(bytes);
  base_ = address_space::reserve(size);
  if (base_ == nullptr) return false;
  reserved_ = size;
  return true;
}

bool ReservedMemory::commit(size_t bytes) {
  const size_t wanted = std::min(roundUpToPages(bytes), reserved_);
  if (wanted <= committed_) return true;
  if (!address_space::commit(base_ + committed_, wanted - committed_)) return false;
  committed_ = wanted;
  return true;
}

void ReservedMemory::release() {
  if (base_ != nullptr) address_space::release(base_, reserved_);
  base_ = nullptr;
  reserved_ = committed_ = 0;
}

}  // namespace bridge
