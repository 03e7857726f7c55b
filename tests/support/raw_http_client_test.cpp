// The raw client's promise to the tests that use it: a server that stops answering fails the
// call at its deadline, with what was received, instead of hanging the test program.
#include "support/raw_http_client.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <functional>

namespace bridge::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kShortDeadline(300);

// A listener on an ephemeral port of 127.0.0.1. Connections wait in its backlog, where the
// system completes them, and nobody reads them unless a test accepts one.
class QuietServer {
 public:
  QuietServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  tcp::socket accept() { return acceptor_.accept(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
};

// Runs the call, which must throw NoAnswer at the deadline; returns the exception's text.
std::string failureOf(const std::function<void()>& call) {
  const auto started = steady_clock::now();
  try {
    call();
  } catch (const NoAnswer& failure) {
    const auto waited = steady_clock::now() - started;
    EXPECT_GE(waited, kShortDeadline - milliseconds(50));  // timers may fire a little early on Windows
    EXPECT_LT(waited, std::chrono::seconds(10));
    return failure.what();
  }
  ADD_FAILURE() << "the call returned although the server said nothing";
  return "";
}

TEST(RawConnection, EveryReadFromAServerThatSaysNothingFailsAtTheDeadline) {
  QuietServer server;
  const std::pair<const char*, std::function<void(RawConnection&)>> reads[] = {
      {"reading a reply", [](RawConnection& c) { c.readReply(); }},
      {"reading bytes", [](RawConnection& c) { c.readBytes(1); }},
      {"waiting for the server to close the connection", [](RawConnection& c) { c.closedByServer(); }},
      {"reading until the server closes the connection", [](RawConnection& c) { c.readUntilClosed(); }},
  };
  for (const auto& [waitingFor, read] : reads) {
    SCOPED_TRACE(waitingFor);
    RawConnection connection(server.port(), kShortDeadline);
    connection.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string failure = failureOf([&] { read(connection); });
    EXPECT_NE(failure.find(std::string("within 300 ms while ") + waitingFor), std::string::npos) << failure;
  }
}

TEST(RawConnection, AReplyCutShortByASilentServerFailsShowingWhatArrived) {
  QuietServer server;
  RawConnection connection(server.port(), kShortDeadline);
  tcp::socket accepted = server.accept();
  asio::write(accepted, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")));
  const std::string failure = failureOf([&] { connection.readReply(); });
  EXPECT_NE(failure.find("while reading a reply; received and not yet read: 3 bytes \"abc\""), std::string::npos)
      << failure;
}

TEST(RawConnection, ASendToAServerThatStopsReadingFailsAtTheDeadline) {
  QuietServer server;
  RawConnection connection(server.port(), kShortDeadline);
  // Far more than the system buffers of both ends hold.
  const std::string request = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n" + std::string(64 << 20, 'x');
  const std::string failure = failureOf([&] { connection.send(request); });
  EXPECT_NE(failure.find("while sending (the server stopped reading)"), std::string::npos) << failure;
}

TEST(RawConnection, ReadsAReplyThatArrivesBeforeTheDeadline) {
  QuietServer server;
  RawConnection connection(server.port(), kShortDeadline);
  tcp::socket accepted = server.accept();
  asio::write(accepted, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc")));
  accepted.close();
  const auto reply = connection.readReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "abc");
  EXPECT_TRUE(connection.closedByServer());
}

}  // namespace
}  // namespace bridge::testing
