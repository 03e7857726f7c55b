#include "host/http/request_parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace bridge {
namespace {

// Parses `wire` whole, keeping up to `keepLimit` bytes of the body, or dropping it.
struct Parsed {
  Request request;
  bool done = false;
  std::uint64_t bodyBytes = 0;
};

constexpr std::uint64_t kKeepAll = std::numeric_limits<std::uint64_t>::max();

Parsed parse(const std::string& wire, std::optional<std::uint64_t> keepLimit) {
  Parsed parsed;
  RequestParser parser(parsed.request);
  parser.header_limit(std::numeric_limits<std::uint32_t>::max());
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  if (keepLimit) parsed.request.body.reserve(wire.size());
  parser.sendBodyTo(keepLimit ? &parsed.request.body : nullptr, keepLimit.value_or(0));
  parser.headWithin(wire.size());
  std::string_view rest = wire;
  boost::beast::error_code ec;
  while (!rest.empty() && !parser.is_done()) {
    const size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
    EXPECT_FALSE(ec && ec != boost::beast::http::error::need_more) << ec.message();
    if (used == 0) break;
    rest.remove_prefix(used);
  }
  parsed.done = parser.is_done();
  parsed.bodyBytes = parser.bodyBytes();
  return parsed;
}

TEST(RequestParser, PutsTheHeadIntoTheRequestLineByLineInArrivalOrder) {
  const std::string longValue(1000000, 'v');
  const Parsed parsed = parse("OPTIONS /print?x=1 HTTP/1.0\r\nOrigin: http://a\r\nX-Long: " + longValue +
                                  "\r\norigin:  http://b \r\nEmpty:\r\n\r\n",
                              kKeepAll);
  ASSERT_TRUE(parsed.done);
  EXPECT_EQ(parsed.request.method, "OPTIONS");
  EXPECT_EQ(parsed.request.target, "/print?x=1");
  EXPECT_EQ(parsed.request.version, 10u);
  const Headers& headers = parsed.request.headers;
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers.values("Origin"), (std::vector<std::string_view>{"http://a", "http://b"}));
  EXPECT_EQ(headers.line(2).name, "origin");
  EXPECT_EQ(headers.first("X-Long"), longValue);
  EXPECT_EQ(headers.first("Empty"), "");
  EXPECT_FALSE(headers.first("Host"));
}

TEST(RequestParser, KeepsOrDropsTheBodyAsTold) {
  struct Case {
    const char* name;
    std::string wire;
    std::string body;
  };
  const Case cases[] = {
      {"length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "hello"},
      {"chunked", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n",
       "hello"},
      {"none", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool keep : {true, false}) {
      const Parsed parsed = parse(c.wire, keep ? std::optional(kKeepAll) : std::nullopt);
      EXPECT_TRUE(parsed.done);
      EXPECT_EQ(parsed.bodyBytes, c.body.size());
      EXPECT_EQ(parsed.request.body.view(), keep ? c.body : "");
    }
  }
}

// What passes the limit is counted, so that the caller sees the body is too long, but never kept.
TEST(RequestParser, KeepsNoMoreThanTheLimitButCountsEveryByte) {
  const std::string chunked =
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n4\r\nlo, \r\n5\r\nworld\r\n0\r\n\r\n";
  for (const std::uint64_t limit : {0u, 2u, 3u, 5u, 11u, 12u}) {
    SCOPED_TRACE(limit);
    const Parsed parsed = parse(chunked, limit);
    EXPECT_TRUE(parsed.done);
    EXPECT_EQ(parsed.bodyBytes, 12u);
    EXPECT_EQ(parsed.request.body.view(), std::string("hello, world").substr(0, limit));
  }
}

}  // namespace
}  // namespace bridge
