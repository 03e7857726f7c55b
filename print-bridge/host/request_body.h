// The body rules: which part of a request's body is read and kept, which is read and dropped, and
// how a connection that leaves part of a body unread is closed.
//   - An endpoint that takes bodies gets the whole body, up to its limit. A longer one is not
//     kept: its Content-Length is refused before any of it is read (and before a "100 Continue"),
//     a chunked one as soon as it passes the limit.
//   - Every other request's body is read and dropped up to an allowance, so that the connection
//     can serve the next request; past the allowance the reply closes the connection.
//   - A connection closed with part of a request unread drains a bounded amount first, so that
//     the close does not reset it before the client has read the reply.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <cstddef>
#include <cstdint>

#include "host/http_message.h"
#include "host/reply_framing.h"
#include "host/request_parser.h"

namespace bridge {

// How much of an unread body is dropped to keep its connection open; "OPTIONS *" has less.
inline constexpr size_t kUnreadBodyAllowance = 64 * 1024;
inline constexpr size_t kServerOptionsBodyAllowance = 4096;
// How much one read asks of the socket, and so the most a connection buffers of a body.
inline constexpr size_t kReadSize = 64 * 1024;

enum class BodyRead {
  complete,
  pastLimit,  // more than the limit or allowance: the reply closes the connection
  failed,     // the client went away, or the body was malformed and refused: the connection is done
};

class BodyReader {
 public:
  BodyReader(boost::asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer, RequestParser& parser);

  // Reads the body into request.body, unless it is longer than `limit`.
  boost::asio::awaitable<BodyRead> keep(Request& request, std::uint64_t limit);
  // Reads and drops the body of a request that nothing reads, up to `allowance`.
  boost::asio::awaitable<BodyRead> drop(const Request& request, size_t allowance);

 private:
  boost::asio::awaitable<BodyRead> parse(std::uint64_t allowance);

  boost::asio::ip::tcp::socket& socket_;
  boost::beast::flat_buffer& buffer_;
  RequestParser& parser_;
};

// The refusal for a request the parser found malformed.
Refusal refusalForParseError(const boost::beast::error_code& ec);

// Sends the complete reply for a request the server refuses, then closes as lingeringClose does.
boost::asio::awaitable<void> refuse(boost::asio::ip::tcp::socket& socket, Refusal refusal);

// Half-closes the connection, reads and drops what the client still sends, up to a bound, and
// closes it.
boost::asio::awaitable<void> lingeringClose(boost::asio::ip::tcp::socket& socket);

}  // namespace bridge
