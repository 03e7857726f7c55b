// Runs each call that may block (on the print spooler, say) on a thread started for it alone, so
// that any number of them can wait at once without holding up the I/O threads and their other
// connections. Not a pool: a thread lives for one call, and is joined once it has ended, by the
// next call's start or by waitUntilIdle().
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace bridge {

class ThreadPerCall {
 public:
  ThreadPerCall() = default;
  // Waits until every thread has ended.
  ~ThreadPerCall();
  ThreadPerCall(const ThreadPerCall&) = delete;
  ThreadPerCall& operator=(const ThreadPerCall&) = delete;

  // Runs `call` on a thread of its own; the calling coroutine resumes on its own executor once
  // the call has returned.
  boost::asio::awaitable<void> run(const std::function<void()>& call);

  // Waits until no call is running and every thread has ended.
  void waitUntilIdle();

 private:
  // Joins the threads whose calls have returned.
  void joinEnded();

  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<std::thread::id, std::thread> running_;
  std::vector<std::thread> ended_;  // their calls have returned; the threads end at once
};

}  // namespace bridge
