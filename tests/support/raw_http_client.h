// A test client that speaks raw bytes to a server and reads its replies back as sent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bridge::testing {

struct ParsedReply {
  std::string statusLine;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;                                           // de-chunked
  std::string raw;                                            // every byte of the reply
  bool chunked = false;

  // The first value of the header, or nullopt.
  std::optional<std::string> header(const std::string& name) const;
  std::vector<std::string> headerValues(const std::string& name) const;
};

class RawConnection {
 public:
  explicit RawConnection(unsigned short port);
  ~RawConnection();

  void send(const std::string& bytes);
  // Reads one reply; nullopt when the connection ends first. A reply to HEAD has no body.
  std::optional<ParsedReply> readReply(bool toHeadRequest = false);
  // The next `count` bytes as they arrive, fewer if the connection ends first.
  std::string readBytes(size_t count);
  // True when the server has closed the connection (read returns end of stream) with nothing more.
  bool closedByServer();
  // Everything until the server closes the connection.
  std::string readUntilClosed();
  // Resets the connection (RST) instead of closing it.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sends a request on a new connection and returns the first reply.
std::optional<ParsedReply> roundTrip(unsigned short port, const std::string& request);

}  // namespace bridge::testing
