#include "service.h"

#include "endpoints/health.h"
#include "endpoints/print.h"
#include "endpoints/printers.h"

namespace bridge {

BridgeService::BridgeService(PrintSpooler& spooler) : filter_(bridgeCorsSettings(), routes_) {
  routes_.add("/health", {"GET", handleHealth});
  // The spooler may take its time: these two run away from the server's I/O threads.
  routes_.add("/printers", {"GET", [&spooler](Response& r, Request& q) { handlePrinters(r, q, spooler); },
                            /*readsBody=*/false, /*ownThread=*/true});
  routes_.add("/print", {"POST", [&spooler](Response& r, Request& q) { handlePrint(r, q, spooler); },
                         /*readsBody=*/true, /*ownThread=*/true});
}

}  // namespace bridge
