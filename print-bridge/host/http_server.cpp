#include "host/http_server.h"

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "host/console_log.h"
#include "host/local_time.h"
#include "host/reply_framing.h"
#include "host/request_parser.h"
#include "host/request_path.h"
#include "host/stack_trace.h"

namespace bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using std::chrono::milliseconds;

namespace {

// The largest request head: 1 MiB for the header lines plus an allowance of 4096 bytes.
constexpr size_t kHeadLimit = (1 << 20) + 4096;
// A body that nothing reads is dropped as it arrives, up to an allowance, so that its connection
// can serve the next request; past the allowance the connection is closed after the reply
// instead. "OPTIONS *" has an allowance of its own.
constexpr size_t kUnreadBodyAllowance = 64 * 1024;
constexpr size_t kOptionsBodyAllowance = 4096;
// After a reply that leaves part of a request unread, this much more is read and dropped before
// the connection closes, so that the close does not reset it before the client has the reply.
constexpr size_t kLingerBytes = 4 << 20;
// How much one read asks of the socket, and so the most a connection buffers of a body.
constexpr size_t kReadSize = 64 * 1024;
// Bodies from this size on are followed by giving freed memory back (releaseFreedMemory).
constexpr size_t kLargeBody = 64 * 1024;
// Bodies are read into memory reserved up front from their Content-Length, up to this much.
constexpr size_t kLargestBodyReservation = 16 << 20;
// Read buffers that a large request grew are given back before a connection waits again.
constexpr size_t kIdleBufferCapacity = 16 * 1024;

std::string endpointText(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

// The client went away before a request was complete: close without a reply or an entry.
bool clientWentAway(const beast::error_code& ec) {
  return ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::connection_aborted ||
         ec == asio::error::broken_pipe || ec == asio::error::operation_aborted || ec == asio::error::not_connected;
}

Refusal refusalForParseError(const beast::error_code& ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return Refusal::headTooLarge;
  if (ec == http::error::bad_transfer_encoding) return Refusal::unsupportedTransferEncoding;
  return Refusal::malformed;
}

// Checks that the head imposes on a request before anything else is done with it.
std::optional<Refusal> checkHead(const Request& request) {
  const size_t hosts = request.headers.count("Host");
  if (hosts == 0 && request.version >= 11) return Refusal::missingHost;
  if (hosts > 1) return Refusal::tooManyHosts;
  // Chunked is the one transfer coding this server decodes (RFC 9112 section 6.1).
  const auto codings = request.headers.values("Transfer-Encoding");
  if (request.version >= 11 && !codings.empty()) {
    if (codings.size() > 1 || !equalsIgnoringCase(codings.front(), "chunked"))
      return Refusal::unsupportedTransferEncoding;
  }
  return std::nullopt;
}

bool hasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (equalsIgnoringCase(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Whether the client lets the connection stay open after this request.
bool clientKeepsAlive(const Request& request) {
  const auto connection = request.headers.values("Connection");
  const auto mentions = [&](std::string_view token) {
    return std::any_of(connection.begin(), connection.end(), [&](std::string_view v) { return hasToken(v, token); });
  };
  return request.version >= 11 ? !mentions("close") : mentions("keep-alive");
}

// A client that sent "Expect: 100-continue" holds its body back until it hears "100 Continue"
// (RFC 9110 section 10.1.1).
bool waitsForContinue(const Request& request) {
  const auto expect = request.headers.first("Expect");
  return request.version >= 11 && expect && equalsIgnoringCase(*expect, "100-continue");
}

std::string describe(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// The entry for a connection whose handling failed unexpectedly; the trace is of the thread
// that caught the failure.
void logConnectionFailure(const std::string& peer, const std::exception_ptr& fault) {
  logLine("http: panic serving " + peer + ": " + describe(fault) + "\n" + currentStackTrace());
}

// How the reading of a body ended.
enum class BodyRead {
  complete,
  leftUnread,  // stopped at the allowance, or never asked for: the connection closes after the reply
  failed,      // the client went away, or the body was malformed and refused: the connection is done
};

}  // namespace

struct HttpServer::Impl {
  explicit Impl(const Handler& h);

  const Handler& handler;
  // One event loop per I/O thread: a connection stays on the loop it was accepted onto, so its
  // steps never wait on a lock another thread holds. The first loop is the entry thread's and
  // runs the accept loop as well.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  size_t nextLoop = 0;
  asio::io_context& io;
  tcp::acceptor acceptor;
  std::string address;
  std::string failure;

  // Threads that run endpoints of their own; the server waits for them before it is destroyed.
  std::mutex workersMutex;
  std::condition_variable workersDone;
  size_t workers = 0;

  awaitable<void> acceptLoop();
  void endServing(std::string why);
  awaitable<void> session(tcp::socket socket, std::string peer);
  awaitable<bool> serveOneRequest(tcp::socket& socket, beast::flat_buffer& buffer, const std::string& peer);
  awaitable<beast::error_code> readHead(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser);
  awaitable<bool> readBody(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser, Request& request);
  awaitable<BodyRead> dropBody(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                               const Request& request, size_t allowance);
  awaitable<BodyRead> parseBody(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                                std::uint64_t allowance);
  awaitable<void> refuse(tcp::socket& socket, Refusal refusal);
  awaitable<void> lingeringClose(tcp::socket& socket);
  awaitable<void> runOnOwnThread(const std::function<void()>& work, bool handledLargeBody);
  // Runs the endpoint; false when it failed unexpectedly (already logged).
  bool runEndpoint(const Endpoint& endpoint, Response& response, Request& request);
};

// ---------------------------------------------------------------------------------------------
// Listening and accepting

std::optional<std::string> HttpServer::listen(const std::string& host, const std::string& port) {
  beast::error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto results = resolver.resolve(host, port, ec);
  if (ec) return "listen tcp: lookup " + host + ": " + ec.message();
  if (results.empty()) return "listen tcp: lookup " + host + ": no such host";
  auto chosen = results.begin();
  for (auto it = results.begin(); it != results.end(); ++it)
    if (it->endpoint().address().is_v4()) {
      chosen = it;
      break;
    }
  const tcp::endpoint endpoint = chosen->endpoint();
  impl_->address = endpointText(endpoint);
  const auto failed = [&](const char* operation) {
    return "listen tcp " + impl_->address + ": " + operation + ": " + ec.message();
  };

  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed("socket");
#ifndef _WIN32
  // Lets a restarted bridge bind while old connections linger in TIME_WAIT. (On Windows the same
  // option would let a second program take the port, so it is left off there.)
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  acceptor.bind(endpoint, ec);
  if (ec) return failed("bind");
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return failed("listen");
  impl_->address = endpointText(acceptor.local_endpoint());
  return std::nullopt;
}

unsigned short HttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

namespace {

// Failures of a single connection that was reset while it waited in the backlog: skipped, the
// listener goes on. Windows completes such an accept with ERROR_NETNAME_DELETED (64) or
// WSAECONNRESET; Wine with WSAENOTCONN or ERROR_UNEXP_NET_ERR (59).
bool connectionLevelAcceptError(const beast::error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::not_connected
#ifdef _WIN32
         || (ec.category() == asio::error::get_system_category() && (ec.value() == 64 || ec.value() == 59))
#endif
      ;
}

// Failures that pass when the process gets resources back; the accept is retried after a pause.
bool temporaryAcceptError(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::interrupted || ec == asio::error::try_again || ec == asio::error::would_block ||
         ec == asio::error::timed_out
#ifndef _WIN32
         || ec.value() == ENFILE
#endif
      ;
}

std::string delayText(milliseconds delay) {
  return delay >= std::chrono::seconds(1) ? "1s" : std::to_string(delay.count()) + "ms";
}

}  // namespace

awaitable<void> HttpServer::Impl::acceptLoop() {
  milliseconds delay{0};
  asio::steady_timer pause(io);
  for (;;) {
    beast::error_code ec;
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    tcp::socket socket = co_await acceptor.async_accept(loop, asio::redirect_error(use_awaitable, ec));
    if (!ec) {
      delay = milliseconds{0};
      const auto remote = socket.remote_endpoint(ec);
      std::string peer = ec ? std::string("unknown") : endpointText(remote);
      // A failure that escapes a connection is that connection's alone.
      asio::co_spawn(loop, session(std::move(socket), peer), [peer](std::exception_ptr fault) {
        if (fault) logConnectionFailure(peer, fault);
      });
      continue;
    }
    if (ec == asio::error::operation_aborted) co_return;  // stop()
    if (connectionLevelAcceptError(ec)) continue;
    if (!temporaryAcceptError(ec)) {
      endServing("accept tcp " + address + ": " + ec.message());
      co_return;
    }
    delay = delay.count() == 0 ? milliseconds{5} : std::min(delay * 2, milliseconds{1000});
    logLine("http: Accept error: accept tcp " + address + ": " + ec.message() + "; retrying in " + delayText(delay));
    pause.expires_after(delay);
    co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
  }
}

// serve() returns `why` once every loop has stopped.
void HttpServer::Impl::endServing(std::string why) {
  failure = std::move(why);
  for (auto& loop : loops) loop->stop();
}

// ---------------------------------------------------------------------------------------------
// One connection

awaitable<void> HttpServer::Impl::session(tcp::socket socket, std::string peer) {
  beast::error_code ec;
  beast::flat_buffer buffer;
  for (;;) {
    if (buffer.size() == 0) {
      // Wait for the next request in a read, after giving back what a large request grew. (A read
      // is queued on the socket's standing registration, where a bare wait would re-register it
      // with the kernel every time.)
      if (buffer.capacity() > kIdleBufferCapacity) buffer.shrink_to_fit();
      const size_t n = co_await socket.async_read_some(buffer.prepare(beast::read_size(buffer, kReadSize)),
                                                       asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      buffer.commit(n);
    }
    if (!co_await serveOneRequest(socket, buffer, peer)) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

awaitable<bool> HttpServer::Impl::serveOneRequest(tcp::socket& socket, beast::flat_buffer& buffer,
                                                  const std::string& peer) {
  Request request;
  request.peer = peer;
  RequestParser parser(request);
  // readHead enforces the limit on the whole head; the parser's own applies per read only.
  parser.header_limit(static_cast<std::uint32_t>(kHeadLimit));
  // The server sets no limit on bodies. (Beast 1.74 compares lengths against an empty optional
  // limit as if it were zero, so "none" is spelled as the largest value.)
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());

  // Read the request head.
  beast::error_code ec = co_await readHead(socket, buffer, parser);
  if (ec) {
    if (!clientWentAway(ec)) co_await refuse(socket, refusalForParseError(ec));
    co_return false;
  }
  std::optional<Refusal> refusal = checkHead(request);
  if (!refusal && !parseRequestTarget(request.target, request.path, request.query)) refusal = Refusal::malformed;
  if (refusal) {
    co_await refuse(socket, *refusal);
    co_return false;
  }

  // Decide, on the head alone, who answers: the server itself ("OPTIONS *"), the filter or the
  // route table (a preflight, 403, 301, 404, 405), or an endpoint.
  Response response;
  const Endpoint* endpoint = nullptr;
  size_t unreadAllowance = kUnreadBodyAllowance;
  if (request.method == "OPTIONS" && request.target == "*") {
    response.headers().set("Content-Length", "0");
    response.commit(200);
    unreadAllowance = kOptionsBodyAllowance;
  } else {
    endpoint = handler.dispatch(response, request);
  }

  // Read the body for an endpoint that reads it; drop what arrives of any other.
  bool bodyLeftUnread = false;
  if (endpoint != nullptr && endpoint->readsBody) {
    if (!co_await readBody(socket, buffer, parser, request)) co_return false;
  } else {
    const BodyRead dropped = co_await dropBody(socket, buffer, parser, request, unreadAllowance);
    if (dropped == BodyRead::failed) co_return false;
    bodyLeftUnread = dropped == BodyRead::leftUnread;
  }

  // Run the endpoint.
  if (endpoint != nullptr) {
    bool served = true;
    if (endpoint->ownThread) {
      const bool largeBody = request.body.size() >= kLargeBody;
      co_await runOnOwnThread([&] { served = runEndpoint(*endpoint, response, request); }, largeBody);
    } else {
      served = runEndpoint(*endpoint, response, request);
    }
    // A failed endpoint's connection is closed without sending anything further.
    if (!served) co_return false;
  }

  // Send the reply.
  static thread_local PerSecondText date(httpDate);
  FramedReply reply = frameReply(response, request, clientKeepsAlive(request) && !bodyLeftUnread, date.now());
  request.releaseBody();
  co_await asio::async_write(socket, asio::buffer(reply.bytes), asio::redirect_error(use_awaitable, ec));
  if (ec) co_return false;
  if (bodyLeftUnread) co_await lingeringClose(socket);
  co_return !reply.closeAfter;
}

awaitable<beast::error_code> HttpServer::Impl::readHead(tcp::socket& socket, beast::flat_buffer& buffer,
                                                       RequestParser& parser) {
  // The head is counted across reads: a parser alone limits only what one read hands it.
  size_t headBytes = 0;
  beast::error_code ec;
  for (;;) {
    if (buffer.size() > 0) {
      parser.headWithin(buffer.size());
      const size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      headBytes += used;
      if (parser.is_header_done()) co_return headBytes > kHeadLimit ? http::error::header_limit : beast::error_code{};
      if (ec && ec != http::error::need_more) co_return ec;
      // Everything still buffered belongs to the unfinished head.
      if (headBytes + buffer.size() > kHeadLimit) co_return http::error::header_limit;
    }
    const size_t n = co_await socket.async_read_some(buffer.prepare(beast::read_size(buffer, kReadSize)),
                                                     asio::redirect_error(use_awaitable, ec));
    if (ec) co_return headBytes + buffer.size() == 0 ? http::error::end_of_stream : http::error::partial_message;
    buffer.commit(n);
  }
}

awaitable<bool> HttpServer::Impl::readBody(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                                           Request& request) {
  beast::error_code ec;
  if (!parser.is_done() && waitsForContinue(request)) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    co_await asio::async_write(socket, asio::buffer(kContinue), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return false;
  }
  if (const auto length = parser.content_length())
    request.body.reserve(static_cast<size_t>(std::min<std::uint64_t>(*length, kLargestBodyReservation)));
  parser.sendBodyTo(&request.body);
  co_return co_await parseBody(socket, buffer, parser, std::numeric_limits<std::uint64_t>::max()) ==
      BodyRead::complete;
}

awaitable<BodyRead> HttpServer::Impl::dropBody(tcp::socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                                               const Request& request, size_t allowance) {
  if (parser.is_done()) co_return BodyRead::complete;
  // The client waits for a "100 Continue" that no one will send: it gets the final reply now.
  if (waitsForContinue(request)) co_return BodyRead::leftUnread;
  if (const auto length = parser.content_length(); length && *length > allowance) co_return BodyRead::leftUnread;
  parser.sendBodyTo(nullptr);
  co_return co_await parseBody(socket, buffer, parser, allowance);
}

// Hands the parser the body as it arrives, one read at a time, until the body is complete or
// more than `allowance` bytes of it have been parsed.
awaitable<BodyRead> HttpServer::Impl::parseBody(tcp::socket& socket, beast::flat_buffer& buffer,
                                                RequestParser& parser, std::uint64_t allowance) {
  beast::error_code ec;
  while (!parser.is_done()) {
    if (parser.bodyBytes() > allowance) co_return BodyRead::leftUnread;
    if (buffer.size() > 0) {
      const size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      if (ec == http::error::need_more && buffer.size() >= kReadSize) ec = http::error::bad_chunk;  // a runaway chunk line
      if (ec && ec != http::error::need_more) {
        co_await refuse(socket, refusalForParseError(ec));
        co_return BodyRead::failed;
      }
      if (used > 0) continue;
    }
    const size_t n = co_await socket.async_read_some(buffer.prepare(kReadSize), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return BodyRead::failed;  // the client went away mid-body
    buffer.commit(n);
  }
  co_return BodyRead::complete;
}

awaitable<void> HttpServer::Impl::refuse(tcp::socket& socket, Refusal refusal) {
  beast::error_code ec;
  const std::string reply = refusalReply(refusal);
  co_await asio::async_write(socket, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
  if (!ec) co_await lingeringClose(socket);
}

awaitable<void> HttpServer::Impl::lingeringClose(tcp::socket& socket) {
  // Half-close and let the client's unread bytes drain for a while, so that closing does not
  // reset the connection before the client has read the reply.
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  std::array<char, 16 * 1024> sink;
  size_t drained = 0;
  while (!ec && drained < kLingerBytes)
    drained += co_await socket.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  socket.close(ec);
}

// ---------------------------------------------------------------------------------------------
// Running handlers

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

bool HttpServer::Impl::runEndpoint(const Endpoint& endpoint, Response& response, Request& request) {
  try {
    endpoint.serve(response, request);
    return true;
  } catch (...) {
    logConnectionFailure(request.peer, std::current_exception());
  }
  return false;
}

awaitable<void> HttpServer::Impl::runOnOwnThread(const std::function<void()>& work, bool handledLargeBody) {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &work, handledLargeBody](auto completion) {
        {
          std::lock_guard lock(workersMutex);
          ++workers;
        }
        auto pending = std::make_shared<decltype(completion)>(std::move(completion));
        auto finish = [this, &work, pending, handledLargeBody] {
          work();
          if (handledLargeBody) releaseFreedMemory();
          // Resume the connection's coroutine on the I/O threads, not on this one.
          auto executor = asio::get_associated_executor(*pending, io.get_executor());
          asio::post(executor, std::move(*pending));
          std::lock_guard lock(workersMutex);
          if (--workers == 0) workersDone.notify_all();
        };
        try {
          std::thread(finish).detach();
        } catch (const std::system_error&) {
          finish();  // no thread to be had: serve the request here rather than not at all
        }
      },
      use_awaitable);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::vector<std::unique_ptr<asio::io_context>> makeLoops() {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  const unsigned count = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
  return loops;
}

}  // namespace

HttpServer::Impl::Impl(const Handler& h) : handler(h), loops(makeLoops()), io(*loops.front()), acceptor(io) {
  for (auto& loop : loops) keepRunning.push_back(asio::make_work_guard(*loop));
}

HttpServer::HttpServer(const Handler& handler) : impl_(std::make_unique<Impl>(handler)) {}

HttpServer::~HttpServer() {
  stop();
  std::unique_lock lock(impl_->workersMutex);
  impl_->workersDone.wait(lock, [&] { return impl_->workers == 0; });
}

std::string HttpServer::serve() {
  // A failure that escapes the accept loop ends serving, as a failed listener does.
  asio::co_spawn(impl_->io, impl_->acceptLoop(), [impl = impl_.get()](std::exception_ptr fault) {
    if (fault) impl->endServing("accept loop: " + describe(fault));
  });
  std::vector<std::thread> pool;
  for (size_t i = 1; i < impl_->loops.size(); ++i) pool.emplace_back([loop = impl_->loops[i].get()] { loop->run(); });
  impl_->io.run();
  for (auto& loop : impl_->loops) loop->stop();
  for (auto& thread : pool) thread.join();
  return impl_->failure;
}

void HttpServer::stop() {
  beast::error_code ec;
  impl_->acceptor.close(ec);
  for (auto& loop : impl_->loops) loop->stop();
}

}  // namespace bridge
