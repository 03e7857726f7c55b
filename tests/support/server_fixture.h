// An in-process server on an ephemeral port of 127.0.0.1, with its console entries captured.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/http_message.h"
#include "host/http_server.h"

namespace bridge::testing {

// Captures console entries (prefix stripped) while it lives.
class CapturedLog {
 public:
  CapturedLog();
  ~CapturedLog();
  std::vector<std::string> messages() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

class RunningServer {
 public:
  explicit RunningServer(Handler& handler);
  ~RunningServer();
  unsigned short port() const { return port_; }

 private:
  HttpServer server_;
  unsigned short port_ = 0;
  std::thread thread_;
};

// A handler made of a function, for tests that need one quickly.
class FunctionHandler : public Handler {
 public:
  using Function = std::function<void(Response&, Request&)>;
  explicit FunctionHandler(Function f, bool blocks = false) : f_(std::move(f)), blocks_(blocks) {}
  void serve(Response& response, Request& request) override { f_(response, request); }
  bool mayBlock(const Request&) const override { return blocks_; }

 private:
  Function f_;
  bool blocks_;
};

}  // namespace bridge::testing
