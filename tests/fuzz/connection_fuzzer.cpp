// Raw bytes as a client would send them, through a connection over an in-memory stream: the
// head, its checks, the filter and the route table, the body rules, the endpoints with a scripted
// spooler, and the framing of the replies. The first byte says in what pieces the rest arrives
// (0: all at once). Nothing a client sends may fail the connection, keep it from ending, leave a
// document open or a printer handle unclosed, or produce a reply that is not framed whole.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/console_log.h"
#include "service.h"
#include "support/memory_connection.h"
#include "support/scripted_spooler.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Every document that was started is ended, and every printer opened is closed.
void checkCleanUp(const std::vector<std::string>& calls) {
  long open = 0, documents = 0;
  for (const auto& call : calls) {
    if (call.rfind("open ", 0) == 0) ++open;
    if (call == "close") --open;
    if (call.rfind("startDocument", 0) == 0) ++documents;
    if (call == "endDocument") --documents;
  }
  check(open == 0 && documents == 0);
}

// A header's value in a head, matched without regard to case; empty when absent.
std::string_view headerValue(std::string_view head, std::string_view name) {
  for (size_t at = head.find("\r\n"); at != std::string_view::npos && at + 2 < head.size();) {
    const size_t end = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, end - at - 2);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return line.substr(name.size() + 2);
    at = end;
  }
  return {};
}

// The output is a run of whole replies: each a status line and headers, then a body framed by
// its Content-Length or chunks, or, with neither, the rest of the connection. A reply to HEAD
// announces a length and sends no body: the bridge's bodies never begin with a status line, so a
// reply followed at once by the next one, or by the end, is taken for one.
void checkFraming(std::string_view output) {
  while (!output.empty()) {
    check(output.starts_with("HTTP/1.1 ") || output.starts_with("HTTP/1.0 "));
    const size_t headEnd = output.find("\r\n\r\n");
    check(headEnd != std::string_view::npos);
    const std::string_view head = output.substr(0, headEnd);
    output.remove_prefix(headEnd + 4);
    const std::string_view status = head.substr(9, 3);
    if (status[0] == '1' || status == "204" || status == "304") continue;
    if (const std::string_view length = headerValue(head, "Content-Length"); !length.empty()) {
      if (output.empty() || output.starts_with("HTTP/1.")) continue;
      const size_t bytes = std::stoul(std::string(length));
      check(bytes <= output.size());
      output.remove_prefix(bytes);
    } else if (headerValue(head, "Transfer-Encoding") == "chunked") {
      for (;;) {
        const size_t lineEnd = output.find("\r\n");
        check(lineEnd != std::string_view::npos);
        const size_t bytes = std::stoul(std::string(output.substr(0, lineEnd)), nullptr, 16);
        check(output.size() >= lineEnd + 2 + bytes + 2);
        output.remove_prefix(lineEnd + 2 + bytes + 2);
        if (bytes == 0) break;
      }
    } else {
      return;  // ended by closing the connection
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (bridge::setLogSinkForTesting([](std::string_view) {}), true);
  (void)quiet;
  if (size == 0) return 0;
  std::vector<size_t> pieces;
  if (data[0] != 0) pieces.push_back(data[0]);
  bridge::testing::ScriptedSpooler spooler;
  spooler.printers = {"Kitchen"};
  bridge::BridgeService service(spooler, bridge::bridgeSettings());
  const auto served = bridge::testing::serveInMemory(
      service.handlers(), std::string(reinterpret_cast<const char*>(data + 1), size - 1), pieces);
  check(!served.failed);
  check(served.closed);
  checkCleanUp(spooler.calls());
  checkFraming(served.output);
  return 0;
}
