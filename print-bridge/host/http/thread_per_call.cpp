#include "host/http/thread_per_call.h"

#include <boost/asio.hpp>

#include <memory>
#include <system_error>
#include <thread>

namespace bridge {

namespace asio = boost::asio;

class ThreadPerCall::Running {
 public:
  explicit Running(ThreadPerCall& threads) : threads_(threads) {}
  ~Running() {
    std::lock_guard lock(threads_.mutex_);
    if (--threads_.running_ == 0) threads_.idle_.notify_all();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  ThreadPerCall& threads_;
};

ThreadPerCall::~ThreadPerCall() { waitUntilIdle(); }

void ThreadPerCall::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

asio::awaitable<void> ThreadPerCall::run(const std::function<void()>& call) {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &call](auto completion) {
        auto pending = std::make_shared<decltype(completion)>(std::move(completion));
        auto finish = [&call, pending] {
          call();
          // Resume the connection's coroutine on the I/O threads, not on this one.
          auto executor = asio::get_associated_executor(*pending);
          asio::post(executor, std::move(*pending));
        };
        {
          std::lock_guard lock(mutex_);
          ++running_;
        }
        try {
          std::thread([this, finish] {
            // Destroyed last of the thread's thread-local objects, being the first made: whoever
            // waits for the threads finds none of them left (a console log's time text, say).
            thread_local const Running running(*this);
            finish();
          }).detach();
        } catch (const std::system_error&) {
          const Running running(*this);
          finish();  // no thread to be had: serve the request here rather than not at all
        }
      },
      asio::use_awaitable);
}

}  // namespace bridge
