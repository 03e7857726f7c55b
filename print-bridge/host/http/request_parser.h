// Beast's HTTP/1 request parser with storage of our own. The head goes straight into a Request,
// every header line into one block of text (so a line may be as long as the head limit allows
// and no line costs an allocation), and the body into the request's RequestBody, or nowhere when
// nothing reads it.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/beast/http/basic_parser.hpp>

#include <cstdint>
#include <string>

#include "host/http/message.h"

namespace bridge {

class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  // Fills `request`'s method, target, version and headers; its path and query are left to the
  // caller.
  explicit RequestParser(Request& request);

  // How many bytes the caller has buffered: the head, once it is parsed, holds no more than that,
  // so its header lines get their room in one piece.
  void headWithin(size_t bytes) { headWithin_ = bytes; }
  // Body bytes parsed from now on are appended to `body` up to `limit` bytes in all, or dropped
  // when it is null; past the limit they are only counted.
  void sendBodyTo(RequestBody* body, std::uint64_t limit) {
    body_ = body;
    keepLimit_ = limit;
  }
  // Body bytes parsed so far, kept or dropped.
  std::uint64_t bodyBytes() const { return bodyBytes_; }

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;

  void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                       error_code&) override;
  void on_response_impl(int, string_view, int, error_code&) override {}
  void on_field_impl(boost::beast::http::field, string_view name, string_view value, error_code&) override;
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(string_view bytes, error_code&) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view bytes, error_code&) override;
  void on_finish_impl(error_code&) override {}

  Request& request_;
  size_t headWithin_ = 0;
  RequestBody* body_ = nullptr;
  std::uint64_t keepLimit_ = 0;
  std::uint64_t bodyBytes_ = 0;
};

}  // namespace bridge
