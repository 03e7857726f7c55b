#include "host/http_connection.h"

#include <boost/asio.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>

#include <limits>

#include "host/console_log.h"
#include "host/local_time.h"
#include "host/reply_framing.h"
#include "host/request_body.h"
#include "host/request_head.h"
#include "host/request_path.h"
#include "host/stack_trace.h"

namespace bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// The largest request head: 1 MiB for the header lines plus an allowance of 4096 bytes.
constexpr size_t kHeadLimit = (1 << 20) + 4096;
// Bodies from this size on are followed by giving freed memory back.
constexpr size_t kLargeBody = 64 * 1024;
// Read buffers that a large request grew are given back before a connection waits again.
constexpr size_t kIdleBufferCapacity = 16 * 1024;

// The client went away before a request was complete: close without a reply or an entry.
bool clientWentAway(const beast::error_code& ec) {
  return ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::connection_aborted ||
         ec == asio::error::broken_pipe || ec == asio::error::operation_aborted || ec == asio::error::not_connected;
}

void answerServerOptions(Response& response) {
  response.headers().set("Content-Length", "0");
  response.commit(200);
}

}  // namespace

std::string describeFault(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void logConnectionFailure(const std::string& peer, const std::exception_ptr& fault) {
  logLine("http: panic serving " + peer + ": " + describeFault(fault) + "\n" + currentStackTrace());
}

HttpConnection::HttpConnection(tcp::socket socket, std::string peer, const HandlerChain& handlers,
                               WorkerThreads& workers)
    : socket_(std::move(socket)), peer_(std::move(peer)), handlers_(handlers), workers_(workers) {}

awaitable<void> HttpConnection::serve(tcp::socket socket, std::string peer, const HandlerChain& handlers,
                                      WorkerThreads& workers) {
  HttpConnection connection(std::move(socket), std::move(peer), handlers, workers);
  co_await connection.serveRequests();
}

awaitable<void> HttpConnection::serveRequests() {
  beast::error_code ec;
  for (;;) {
    if (buffer_.size() == 0) {
      // Wait for the next request in a read, after giving back what a large request grew. (A read
      // is queued on the socket's standing registration, where a bare wait would re-register it
      // with the kernel every time.)
      if (buffer_.capacity() > kIdleBufferCapacity) buffer_.shrink_to_fit();
      const size_t n = co_await socket_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kReadSize)),
                                                        asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      buffer_.commit(n);
    }
    if (!co_await serveOneRequest()) break;
  }
  socket_.shutdown(tcp::socket::shutdown_both, ec);
  socket_.close(ec);
}

awaitable<bool> HttpConnection::serveOneRequest() {
  Request request;
  request.peer = peer_;
  RequestParser parser(request);
  // readHead enforces the limit on the whole head; the parser's own applies per read only.
  parser.header_limit(static_cast<std::uint32_t>(kHeadLimit));
  // The body rules limit bodies themselves. (Beast 1.74 compares lengths against an empty optional
  // limit as if it were zero, so "none" is spelled as the largest value.)
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());

  // Read the head.
  beast::error_code ec = co_await readHead(parser);
  if (ec) {
    if (!clientWentAway(ec)) co_await refuse(socket_, refusalForParseError(ec));
    co_return false;
  }

  // Check it.
  std::optional<Refusal> refusal = checkHead(request);
  if (!refusal && !parseRequestTarget(request.target, request.path, request.query)) refusal = Refusal::malformed;
  if (refusal) {
    co_await refuse(socket_, *refusal);
    co_return false;
  }

  // Dispatch it, on the head alone: the server answers "OPTIONS *", the handler chain answers a
  // preflight, 403, 301, 404 or 405 itself, or names the endpoint that serves the request.
  Response response;
  const bool aboutServer = asksAboutServer(request);
  const Endpoint* endpoint = nullptr;
  if (aboutServer)
    answerServerOptions(response);
  else
    endpoint = handlers_.endpointFor(response, request);

  // Read its body for an endpoint that takes bodies; drop what arrives of any other.
  BodyReader body(socket_, buffer_, parser);
  BodyRead read;
  if (endpoint != nullptr && endpoint->body) {
    read = co_await body.keep(request, endpoint->body->limit);
    if (read == BodyRead::pastLimit) {
      endpoint->body->refuseTooLarge(response, request);
      endpoint = nullptr;
    }
  } else {
    read = co_await body.drop(request, aboutServer ? kServerOptionsBodyAllowance : kUnreadBodyAllowance);
  }
  if (read == BodyRead::failed) co_return false;
  const bool bodyLeftUnread = read == BodyRead::pastLimit;

  // Run the endpoint. A failed endpoint's connection is closed without sending anything further.
  if (endpoint != nullptr && !co_await run(*endpoint, response, request)) co_return false;

  // Reply.
  static thread_local PerSecondText date(httpDate);
  FramedReply reply = frameReply(response, request, clientKeepsAlive(request) && !bodyLeftUnread, date.now());
  request.releaseBody();
  co_await asio::async_write(socket_, asio::buffer(reply.bytes), asio::redirect_error(use_awaitable, ec));
  if (ec) co_return false;
  if (bodyLeftUnread) co_await lingeringClose(socket_);
  co_return !reply.closeAfter;
}

awaitable<beast::error_code> HttpConnection::readHead(RequestParser& parser) {
  // The head is counted across reads: a parser alone limits only what one read hands it.
  size_t headBytes = 0;
  beast::error_code ec;
  for (;;) {
    if (buffer_.size() > 0) {
      parser.headWithin(buffer_.size());
      const size_t used = parser.put(buffer_.data(), ec);
      buffer_.consume(used);
      headBytes += used;
      if (parser.is_header_done()) co_return headBytes > kHeadLimit ? http::error::header_limit : beast::error_code{};
      if (ec && ec != http::error::need_more) co_return ec;
      // Everything still buffered belongs to the unfinished head.
      if (headBytes + buffer_.size() > kHeadLimit) co_return http::error::header_limit;
    }
    const size_t n = co_await socket_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kReadSize)),
                                                      asio::redirect_error(use_awaitable, ec));
    if (ec) co_return headBytes + buffer_.size() == 0 ? http::error::end_of_stream : http::error::partial_message;
    buffer_.commit(n);
  }
}

awaitable<bool> HttpConnection::run(const Endpoint& endpoint, Response& response, Request& request) {
  if (!endpoint.mayBlock) co_return runHere(endpoint, response, request);
  bool served = true;
  const bool largeBody = request.body.size() >= kLargeBody;
  co_await workers_.run([&] { served = runHere(endpoint, response, request); }, largeBody);
  co_return served;
}

bool HttpConnection::runHere(const Endpoint& endpoint, Response& response, Request& request) {
  try {
    endpoint.serve(response, request);
    return true;
  } catch (...) {
    logConnectionFailure(request.peer, std::current_exception());
  }
  return false;
}

}  // namespace bridge
