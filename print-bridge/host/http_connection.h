// One accepted connection: serves its requests one after another, each through the same stages
// (read the head, check it, dispatch it, read or drop its body, run its endpoint, reply), until
// either side closes it.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <exception>
#include <string>

#include "host/http_message.h"
#include "host/request_parser.h"
#include "host/worker_threads.h"

namespace bridge {

class HttpConnection {
 public:
  // Serves the connection to its end.
  static boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket, std::string peer,
                                            const HandlerChain& handlers, WorkerThreads& workers);

 private:
  HttpConnection(boost::asio::ip::tcp::socket socket, std::string peer, const HandlerChain& handlers,
                 WorkerThreads& workers);

  boost::asio::awaitable<void> serveRequests();
  // False when the connection is done.
  boost::asio::awaitable<bool> serveOneRequest();
  boost::asio::awaitable<boost::beast::error_code> readHead(RequestParser& parser);
  // False when the endpoint failed unexpectedly (already logged).
  boost::asio::awaitable<bool> run(const Endpoint& endpoint, Response& response, Request& request);
  bool runHere(const Endpoint& endpoint, Response& response, Request& request);

  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::string peer_;
  const HandlerChain& handlers_;
  WorkerThreads& workers_;
};

// The failure's own text: what() of an exception, else "unknown exception".
std::string describeFault(const std::exception_ptr& fault);

// The console entry for a connection whose handling failed unexpectedly, with a stack trace of
// the thread that caught the failure.
void logConnectionFailure(const std::string& peer, const std::exception_ptr& fault);

}  // namespace bridge
