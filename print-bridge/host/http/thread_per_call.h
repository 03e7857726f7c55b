// Runs each call that may block (on the print spooler, say) on a thread started for it alone, so
// that any number of them can wait at once without holding up the I/O threads and their other
// connections. Not a pool: a thread lives for one call.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace bridge {

class ThreadPerCall {
 public:
  ThreadPerCall() = default;
  // Waits until every call has returned.
  ~ThreadPerCall();
  ThreadPerCall(const ThreadPerCall&) = delete;
  ThreadPerCall& operator=(const ThreadPerCall&) = delete;

  // Runs `call` on a thread of its own; the calling coroutine resumes on its own executor once
  // the call has returned.
  boost::asio::awaitable<void> run(const std::function<void()>& call);

  // Waits until no call is running.
  void waitUntilIdle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t running_ = 0;
};

}  // namespace bridge
