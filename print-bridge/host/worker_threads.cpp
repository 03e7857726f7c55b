#include "host/worker_threads.h"

#include <boost/asio.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <memory>
#include <system_error>
#include <thread>

namespace bridge {

namespace asio = boost::asio;

namespace {

// A thread started for one request leaves what it freed in its own glibc arena, where nothing
// else would reuse it. After a large body (a receipt with a logo, say) that is worth handing back
// to the system; for small ones the trimming would cost more than it gives.
void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

WorkerThreads::~WorkerThreads() { waitUntilIdle(); }

void WorkerThreads::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

asio::awaitable<void> WorkerThreads::run(const std::function<void()>& work, bool bigAllocations) {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &work, bigAllocations](auto completion) {
        {
          std::lock_guard lock(mutex_);
          ++running_;
        }
        auto pending = std::make_shared<decltype(completion)>(std::move(completion));
        auto finish = [this, &work, pending, bigAllocations] {
          work();
          if (bigAllocations) releaseFreedMemory();
          // Resume the connection's coroutine on the I/O threads, not on this one.
          auto executor = asio::get_associated_executor(*pending);
          asio::post(executor, std::move(*pending));
          std::lock_guard lock(mutex_);
          if (--running_ == 0) idle_.notify_all();
        };
        try {
          std::thread(finish).detach();
        } catch (const std::system_error&) {
          finish();  // no thread to be had: serve the request here rather than not at all
        }
      },
      asio::use_awaitable);
}

}  // namespace bridge
