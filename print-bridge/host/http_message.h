// The request and the response as handlers see them, independent of the HTTP library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// ASCII case-insensitive comparison, as HTTP header names are compared.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct HeaderLine {
  std::string name;
  std::string value;
};

// Header lines in arrival (or insertion) order. A header sent on several lines keeps every line;
// names are matched without regard to case.
class Headers {
 public:
  void add(std::string name, std::string value);
  // Replaces every line of the name with one line.
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);

  bool has(std::string_view name) const;
  // The first line's value, or nullptr.
  const std::string* first(std::string_view name) const;
  std::vector<std::string_view> values(std::string_view name) const;
  const std::vector<HeaderLine>& lines() const { return lines_; }

 private:
  std::vector<HeaderLine> lines_;
};

struct Request {
  std::string method;
  std::string target;      // the request target exactly as received
  std::string path;        // percent-decoded, without the query
  std::string query;       // the text after the first "?", as received
  unsigned version = 11;   // 10 for HTTP/1.0, 11 for HTTP/1.1
  std::string peer;        // the client's address and port
  Headers headers;
  std::string body;

  // Frees the body's memory once a handler is done with it.
  void releaseBody();
};

// The response under construction: header lines first, then the status, committed once, then
// body writes. The server holds the reply back and sends it after the handler has returned.
class Response {
 public:
  virtual ~Response() = default;

  // After the commit, changes go to a scratch set that is never sent.
  Headers& headers() { return committed() ? ignored_ : headers_; }
  const Headers& headers() const { return headers_; }

  // Fixes the status and the headers; later calls, and header changes afterwards, have no effect.
  void commit(int status);
  // Appends body bytes, committing status 200 first if nothing was committed. Returns false when
  // the bytes can no longer be sent on the connection.
  virtual bool write(std::string_view bytes);

  bool committed() const { return status_ != 0; }
  int status() const { return status_ == 0 ? 200 : status_; }
  // The headers that go out with the reply.
  const Headers& committedHeaders() const { return headers_; }
  const std::string& body() const { return body_; }

 private:
  Headers headers_;
  Headers ignored_;
  int status_ = 0;
  std::string body_;
};

// The handler form shared by the filter, the route table and the endpoints.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void serve(Response& response, Request& request) = 0;
  // Whether serving this request may wait on something outside the process, such as the print
  // spooler. The server runs such requests away from its I/O threads.
  virtual bool mayBlock(const Request&) const { return false; }
};

}  // namespace bridge
