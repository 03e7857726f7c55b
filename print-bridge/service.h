// The bridge's request handling: the cross-origin filter in front of the route table, whose
// entries are the three endpoints.
#pragma once

#include "host/cors_filter.h"
#include "host/router.h"
#include "spooler/spooler.h"

namespace bridge {

class BridgeService {
 public:
  explicit BridgeService(PrintSpooler& spooler);
  BridgeService(const BridgeService&) = delete;
  BridgeService& operator=(const BridgeService&) = delete;

  // What the HTTP server hands every request to.
  const Handler& handler() const { return filter_; }

 private:
  Router routes_;
  CorsFilter filter_;
};

}  // namespace bridge
