#include "host/http/thread_per_call.h"

#include <boost/asio.hpp>

#include <memory>
#include <system_error>

namespace bridge {

namespace asio = boost::asio;

ThreadPerCall::~ThreadPerCall() { waitUntilIdle(); }

void ThreadPerCall::waitUntilIdle() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_.empty(); });
  }
  joinEnded();
}

void ThreadPerCall::joinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(ended_);
  }
  for (auto& thread : ended) thread.join();
}

asio::awaitable<void> ThreadPerCall::run(const std::function<void()>& call) {
  joinEnded();
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &call](auto completion) {
        auto pending = std::make_shared<decltype(completion)>(std::move(completion));
        auto finish = [&call, pending] {
          call();
          // Resume the connection's coroutine on the I/O threads, not on this one.
          auto executor = asio::get_associated_executor(*pending);
          asio::post(executor, std::move(*pending));
        };
        // The thread is entered under the lock, so it finds itself among the running ones.
        bool started = false;
        {
          std::lock_guard lock(mutex_);
          try {
            std::thread thread([this, finish] {
              finish();
              std::lock_guard threadLock(mutex_);
              auto self = running_.find(std::this_thread::get_id());
              ended_.push_back(std::move(self->second));
              running_.erase(self);
              if (running_.empty()) idle_.notify_all();
            });
            const auto id = thread.get_id();
            running_.emplace(id, std::move(thread));
            started = true;
          } catch (const std::system_error&) {
          }
        }
        if (!started) finish();  // no thread to be had: serve the request here rather than not at all
      },
      asio::use_awaitable);
}

}  // namespace bridge
