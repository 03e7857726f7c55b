// A connection's stream in memory, for driving the server's connection code without sockets (in
// tests and the fuzzer): reads hand out the client's bytes in pieces of the sizes given, then the
// end of the stream; what the server writes is kept. Copies share one stream, so a test can read
// what was written after the connection has taken the stream.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bridge::testing {

class MemoryStream {
 public:
  using executor_type = boost::asio::any_io_executor;

  // `pieces`: the sizes in which the input arrives, taken in turn; empty for all of it at once.
  MemoryStream(executor_type executor, std::string input, std::vector<size_t> pieces = {})
      : executor_(std::move(executor)), state_(std::make_shared<State>()) {
    state_->input = std::move(input);
    state_->pieces = std::move(pieces);
  }

  executor_type get_executor() { return executor_; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, size_t)>(
        [state = state_, executor = executor_, buffers](auto handler) {
          boost::system::error_code ec;
          size_t n = 0;
          if (state->closed) {
            ec = boost::asio::error::bad_descriptor;
          } else if (state->read == state->input.size()) {
            ec = boost::asio::error::eof;
          } else {
            size_t piece = state->input.size() - state->read;
            if (!state->pieces.empty()) piece = std::max<size_t>(1, state->pieces[state->nextPiece++ % state->pieces.size()]);
            const std::string_view rest = std::string_view(state->input).substr(state->read, piece);
            n = boost::asio::buffer_copy(buffers, boost::asio::buffer(rest.data(), rest.size()));
            state->read += n;
          }
          boost::asio::post(executor, [handler = std::move(handler), ec, n]() mutable { handler(ec, n); });
        },
        token);
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, size_t)>(
        [state = state_, executor = executor_, buffers](auto handler) {
          boost::system::error_code ec;
          size_t n = 0;
          if (state->closed || state->sendShut) {
            ec = boost::asio::error::broken_pipe;
          } else {
            for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
                 ++it) {
              const boost::asio::const_buffer buffer(*it);
              state->output.append(static_cast<const char*>(buffer.data()), buffer.size());
              n += buffer.size();
            }
          }
          boost::asio::post(executor, [handler = std::move(handler), ec, n]() mutable { handler(ec, n); });
        },
        token);
  }

  void shutdown(boost::asio::socket_base::shutdown_type what, boost::system::error_code& ec) {
    ec = {};
    if (what != boost::asio::socket_base::shutdown_receive) state_->sendShut = true;
  }
  void close(boost::system::error_code& ec) {
    ec = {};
    state_->closed = true;
  }

  const std::string& output() const { return state_->output; }
  bool closed() const { return state_->closed; }

 private:
  struct State {
    std::string input;
    std::vector<size_t> pieces;
    size_t nextPiece = 0;
    size_t read = 0;
    std::string output;
    bool sendShut = false;
    bool closed = false;
  };
  executor_type executor_;
  std::shared_ptr<State> state_;
};

}  // namespace bridge::testing
