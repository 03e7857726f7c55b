// The bridge's request handling: the cross-origin filter in front of the route table, whose
// entries are the three endpoints, put together with the product's settings.
#pragma once

#include <string>

#include "host/service/cors_filter.h"
#include "host/service/router.h"
#include "spooler/spooler.h"

namespace bridge {

struct ServiceSettings {
  std::string version;     // the banner's and the health reply's
  CorsSettings crossOrigin;
};

// The product's fixed settings: its version, and the web application's origins in development
// and production.
ServiceSettings bridgeSettings();

class BridgeService {
 public:
  BridgeService(PrintSpooler& spooler, const ServiceSettings& settings);
  BridgeService(const BridgeService&) = delete;
  BridgeService& operator=(const BridgeService&) = delete;

  // What the HTTP server hands every request to.
  const HandlerChain& handlers() const { return filter_; }

 private:
  std::string version_;
  Router routes_;
  CorsFilter filter_;
};

}  // namespace bridge
