#include "host/http/request_body.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace bridge {

namespace {

// Memory is committed ahead of the body in steps that double with what it holds, so that a large
// body costs few system calls, but never more than this far ahead of it.
constexpr size_t kLargestStep = 4 << 20;
// A body whose room is no larger than this takes it from the heap whole: for small bodies, the
// system calls of a reservation would cost more than the memory they could leave uncommitted.
constexpr size_t kHeapRoom = 64 * 1024;

}  // namespace

void RequestBody::reserve(size_t capacity) {
  release();
  if (capacity <= kHeapRoom)
    heap_ = std::make_unique_for_overwrite<char[]>(capacity);
  else if (!memory_.reserve(capacity))
    throw std::bad_alloc();
  capacity_ = capacity;
}

void RequestBody::append(std::string_view bytes) {
  if (bytes.empty()) return;
  const size_t needed = size_ + bytes.size();
  if (needed > capacity_) throw std::bad_alloc();  // the parser keeps within the room it asked for
  if (needed > committed()) {
    const size_t held = memory_.committed();
    const size_t ahead = std::max(needed, held + std::min(held, kLargestStep));
    if (!memory_.commit(ahead)) throw std::bad_alloc();
  }
  std::memcpy(data() + size_, bytes.data(), bytes.size());
  size_ = needed;
}

void RequestBody::assign(std::string_view bytes) {
  reserve(bytes.size());
  append(bytes);
}

void RequestBody::release() {
  heap_.reset();
  memory_.release();
  size_ = capacity_ = 0;
}

}  // namespace bridge
