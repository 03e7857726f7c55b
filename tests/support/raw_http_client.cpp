#include "support/raw_http_client.h"

#include <utility>

#include <boost/asio.hpp>

#include <algorithm>
#include <stdexcept>

namespace bridge::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> ParsedReply::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) return v;
  return std::nullopt;
}

std::vector<std::string> ParsedReply::headerValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) values.push_back(v);
  return values;
}

struct RawConnection::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  std::string pending;  // received, not yet consumed
  bool eof = false;

  // Reads more bytes into pending; false at end of stream.
  bool fill() {
    if (eof) return false;
    char chunk[65536];
    boost::system::error_code ec;
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec) {
      eof = true;
      return false;
    }
    pending.append(chunk, n);
    return true;
  }
  bool ensure(size_t bytes) {
    while (pending.size() < bytes)
      if (!fill()) return false;
    return true;
  }
  // Position just past the next occurrence of `delimiter`, reading as needed.
  std::optional<size_t> find(const std::string& delimiter, size_t from = 0) {
    for (;;) {
      const size_t at = pending.find(delimiter, from);
      if (at != std::string::npos) return at + delimiter.size();
      if (!fill()) return std::nullopt;
    }
  }
};

RawConnection::RawConnection(unsigned short port) : impl_(std::make_unique<Impl>()) {
  impl_->socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
}

RawConnection::~RawConnection() = default;

void RawConnection::send(const std::string& bytes) {
  boost::system::error_code ec;
  asio::write(impl_->socket, asio::buffer(bytes), ec);
}

std::optional<ParsedReply> RawConnection::readReply(bool toHeadRequest) {
  auto& in = *impl_;
  for (;;) {
    const auto headEnd = in.find("\r\n\r\n");
    if (!headEnd) return std::nullopt;
    ParsedReply reply;
    const std::string head = in.pending.substr(0, *headEnd);
    size_t lineEnd = head.find("\r\n");
    reply.statusLine = head.substr(0, lineEnd);
    reply.status = std::stoi(reply.statusLine.substr(9, 3));
    size_t pos = lineEnd + 2;
    while (pos < head.size() - 2) {
      const size_t end = head.find("\r\n", pos);
      const std::string line = head.substr(pos, end - pos);
      const size_t colon = line.find(':');
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      reply.headers.emplace_back(line.substr(0, colon), value);
      pos = end + 2;
    }
    in.pending.erase(0, *headEnd);
    reply.raw = head;
    if (reply.status >= 100 && reply.status < 200) continue;  // interim reply: read the final one

    const bool noBody = toHeadRequest || reply.status == 204 || reply.status == 304;
    if (noBody) return reply;
    if (auto length = reply.header("Content-Length")) {
      const size_t n = std::stoul(*length);
      if (!in.ensure(n)) throw std::runtime_error("reply body cut short");
      reply.body = in.pending.substr(0, n);
      reply.raw += reply.body;
      in.pending.erase(0, n);
    } else if (auto coding = reply.header("Transfer-Encoding"); coding && *coding == "chunked") {
      reply.chunked = true;
      for (;;) {
        const auto sizeEnd = in.find("\r\n");
        if (!sizeEnd) throw std::runtime_error("chunk cut short");
        const size_t size = std::stoul(in.pending.substr(0, *sizeEnd - 2), nullptr, 16);
        if (!in.ensure(*sizeEnd + size + 2)) throw std::runtime_error("chunk cut short");
        reply.raw += in.pending.substr(0, *sizeEnd + size + 2);
        reply.body += in.pending.substr(*sizeEnd, size);
        in.pending.erase(0, *sizeEnd + size + 2);
        if (size == 0) break;
      }
    } else {
      while (in.fill()) {
      }
      reply.body = std::move(in.pending);
      reply.raw += reply.body;
      in.pending.clear();
    }
    return reply;
  }
}

std::string RawConnection::readBytes(size_t count) {
  impl_->ensure(count);
  std::string bytes = impl_->pending.substr(0, count);
  impl_->pending.erase(0, bytes.size());
  return bytes;
}

bool RawConnection::closedByServer() { return impl_->pending.empty() && !impl_->fill(); }

std::string RawConnection::readUntilClosed() {
  while (impl_->fill()) {
  }
  return std::exchange(impl_->pending, {});
}

void RawConnection::reset() {
  boost::system::error_code ec;
  impl_->socket.set_option(asio::socket_base::linger(true, 0), ec);
  impl_->socket.close(ec);
}

std::optional<ParsedReply> roundTrip(unsigned short port, const std::string& request) {
  RawConnection connection(port);
  connection.send(request);
  return connection.readReply(request.rfind("HEAD ", 0) == 0);
}

}  // namespace bridge::testing
