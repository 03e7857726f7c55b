// The bridge on localhost:19000 with a spooler that accepts every job at once and keeps nothing,
// so that the benchmark measures the request path alone.
#include <string>

#include "host/platform/console_log.h"
#include "host/http/server.h"
#include "service.h"

namespace {

class DiscardingDocument : public bridge::PrintDocument {
 public:
  bridge::SpoolerStatus startPage() override { return std::nullopt; }
  bridge::SpoolerStatus write(std::string_view bytes, std::uint32_t& written) override {
    written = static_cast<std::uint32_t>(bytes.size());
    return std::nullopt;
  }
  bridge::SpoolerStatus endPage() override { return std::nullopt; }
};

class DiscardingPrinter : public bridge::PrinterHandle {
 public:
  bridge::StartedDocument startDocument(const bridge::DocumentInfo&) override {
    return {std::make_unique<DiscardingDocument>(), std::nullopt};
  }
};

class DiscardingSpooler : public bridge::PrintSpooler {
 public:
  bridge::PrinterList listPrinters() override { return {{"Bench"}, std::nullopt}; }
  bridge::OpenedPrinter openPrinter(const std::string&) override {
    return {std::make_unique<DiscardingPrinter>(), std::nullopt};
  }
};

}  // namespace

int main() {
  DiscardingSpooler spooler;
  bridge::BridgeService service(spooler, bridge::bridgeSettings());
  bridge::HttpServer server(service.handlers());
  std::string failure;
  if (auto listenFailure = server.listen("localhost", "19000"))
    failure = *listenFailure;
  else
    failure = server.serve();
  bridge::logFatal("❌ Server failed to start: " + failure);
}
