#include "host/request_body.h"

#include <boost/asio.hpp>
#include <boost/beast/http/error.hpp>

#include <array>
#include <string_view>

#include "host/request_head.h"

namespace bridge {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// After a reply that leaves part of a request unread, this much more is read and dropped before
// the connection closes.
constexpr size_t kLingerBytes = 4 << 20;

}  // namespace

Refusal refusalForParseError(const boost::beast::error_code& ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return Refusal::headTooLarge;
  if (ec == http::error::bad_transfer_encoding) return Refusal::unsupportedTransferEncoding;
  return Refusal::malformed;
}

BodyReader::BodyReader(asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer, RequestParser& parser)
    : socket_(socket), buffer_(buffer), parser_(parser) {}

awaitable<BodyRead> BodyReader::keep(Request& request, std::uint64_t limit) {
  if (parser_.is_done()) co_return BodyRead::complete;
  const auto length = parser_.content_length();
  if (length && *length > limit) co_return BodyRead::pastLimit;
  if (waitsForContinue(request)) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    boost::beast::error_code ec;
    co_await asio::async_write(socket_, asio::buffer(kContinue), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return BodyRead::failed;
  }
  // The body's room is taken once, so that it never grows by copying. A chunked body gets room
  // for the limit: address space only, which the system backs with memory as the body fills it.
  request.body.reserve(static_cast<size_t>(length.value_or(limit)));
  parser_.sendBodyTo(&request.body, limit);
  co_return co_await parse(limit);
}

awaitable<BodyRead> BodyReader::drop(const Request& request, size_t allowance) {
  if (parser_.is_done()) co_return BodyRead::complete;
  // The client waits for a "100 Continue" that no one will send: it gets the final reply now.
  if (waitsForContinue(request)) co_return BodyRead::pastLimit;
  if (const auto length = parser_.content_length(); length && *length > allowance) co_return BodyRead::pastLimit;
  parser_.sendBodyTo(nullptr, 0);
  co_return co_await parse(allowance);
}

// Hands the parser the body as it arrives, one read at a time, until the body is complete or
// more than `allowance` bytes of it have been parsed.
awaitable<BodyRead> BodyReader::parse(std::uint64_t allowance) {
  boost::beast::error_code ec;
  while (!parser_.is_done()) {
    if (parser_.bodyBytes() > allowance) co_return BodyRead::pastLimit;
    if (buffer_.size() > 0) {
      const size_t used = parser_.put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more && buffer_.size() >= kReadSize) ec = http::error::bad_chunk;  // a runaway chunk line
      if (ec && ec != http::error::need_more) {
        co_await refuse(socket_, refusalForParseError(ec));
        co_return BodyRead::failed;
      }
      if (used > 0) continue;
    }
    const size_t n = co_await socket_.async_read_some(buffer_.prepare(kReadSize), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return BodyRead::failed;  // the client went away mid-body
    buffer_.commit(n);
  }
  co_return BodyRead::complete;
}

awaitable<void> refuse(asio::ip::tcp::socket& socket, Refusal refusal) {
  boost::beast::error_code ec;
  const std::string reply = refusalReply(refusal);
  co_await asio::async_write(socket, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
  if (!ec) co_await lingeringClose(socket);
}

awaitable<void> lingeringClose(asio::ip::tcp::socket& socket) {
  boost::beast::error_code ec;
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  std::array<char, 16 * 1024> sink;
  size_t drained = 0;
  while (!ec && drained < kLingerBytes)
    drained += co_await socket.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  socket.close(ec);
}

}  // namespace bridge
