// Raw bytes as a client would send them, through the real server on a loopback socket: parsing,
// the filter, the route table and the handlers with a scripted spooler. Nothing a client sends
// may crash the server, leave a document open or keep the connection from ending.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/platform/console_log.h"
#include "host/http/server.h"
#include "service.h"
#include "support/scripted_spooler.h"

namespace {

struct Bridge {
  bridge::testing::ScriptedSpooler spooler;
  bridge::BridgeService service{spooler, bridge::bridgeSettings()};
  bridge::HttpServer server{service.handlers()};
  std::thread thread;

  Bridge() {
    bridge::setLogSinkForTesting([](std::string_view) {});
    if (server.listen("127.0.0.1", "0")) std::abort();
    thread = std::thread([this] { server.serve(); });
  }
};

Bridge& bridgeUnderTest() {
  static Bridge* instance = new Bridge;  // lives as long as the fuzzer
  return *instance;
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
  if (open != 0 || documents != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bridge& bridge = bridgeUnderTest();
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(bridge.server.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  timeval limit{10, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  for (size_t sent = 0; sent < size;) {
    const ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the server closed after refusing the request
    sent += static_cast<size_t>(n);
  }
  shutdown(client, SHUT_WR);
  // With the client's side closed, the server must finish and close its side too.
  char sink[65536];
  for (;;) {
    const ssize_t n = recv(client, sink, sizeof sink, 0);
    if (n < 0 && errno == EINTR) continue;  // libFuzzer's own timer signal
    if (n == 0 || (n < 0 && errno == ECONNRESET)) break;
    if (n < 0) std::abort();  // timed out: the server kept a finished connection open
  }
  close(client);
  checkCleanUp(bridge.spooler.calls());
  return 0;
}
