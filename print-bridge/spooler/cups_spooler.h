// The print spooler on Linux and macOS: the queues of the CUPS server that libcups is pointed at.
#pragma once

#include <chrono>

#include "spooler/spooler.h"

namespace bridge {

class CupsSpooler : public PrintSpooler {
 public:
  // Every call on a connection to the server gives up after `inactivityLimit` without progress.
  explicit CupsSpooler(std::chrono::duration<double> inactivityLimit = std::chrono::seconds(60))
      : inactivityLimit_(inactivityLimit) {}

  PrinterList listPrinters() override;
  OpenedPrinter openPrinter(const std::string& name) override;

 private:
  std::chrono::duration<double> inactivityLimit_;
};

}  // namespace bridge
