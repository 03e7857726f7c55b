// Threads of their own for endpoints that may block: any number of them can wait at once (on the
// print spooler, say) without holding up the I/O threads and their other connections.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace bridge {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  // Waits until every thread has finished its work.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a thread of its own; the calling coroutine resumes on its own executor once
  // the work is done. `bigAllocations` says that the work freed a lot of memory, which is then
  // handed back to the system.
  boost::asio::awaitable<void> run(const std::function<void()>& work, bool bigAllocations);

  // Waits until no thread is running.
  void waitUntilIdle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t running_ = 0;
};

}  // namespace bridge
