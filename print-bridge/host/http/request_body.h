// A request's body as an endpoint that takes bodies receives it. Its room is reserved once, for
// the most the body may hold, as address space; memory is committed as the body fills it, at
// most one step ahead, so that a client that announces a large body and sends little of it
// costs little. A small body's room comes from the heap whole.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "host/platform/reserved_memory.h"

namespace bridge {

class RequestBody {
 public:
  // Room for up to `capacity` bytes, replacing what the body held. Throws std::bad_alloc when the
  // system has no address space for it.
  void reserve(size_t capacity);
  // Appends bytes within the room reserved. Throws std::bad_alloc when the system cannot commit
  // memory for them.
  void append(std::string_view bytes);
  // The body replaced by `bytes`, in room of exactly their size.
  void assign(std::string_view bytes);
  // Gives the memory back; the body is empty afterwards.
  void release();

  std::span<char> bytes() { return {data(), size_}; }
  std::string_view view() const { return {data(), size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The memory the body holds committed now.
  size_t committed() const { return heap_ ? capacity_ : memory_.committed(); }

 private:
  char* data() const { return heap_ ? heap_.get() : memory_.data(); }

  std::unique_ptr<char[]> heap_;  // the room of a small body
  ReservedMemory memory_;         // the room of any other
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace bridge
