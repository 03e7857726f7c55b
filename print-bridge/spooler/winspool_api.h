// The winspool functions that the Windows backend calls, as a table: the program's table is
// looked up in winspool.drv, a test's holds fakes.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <memory>

#include "spooler/spooler.h"

namespace bridge {

struct WinspoolApi {
  decltype(&EnumPrintersW) enumPrinters = nullptr;
  decltype(&OpenPrinterW) openPrinter = nullptr;
  decltype(&GetPrinterDriverW) getPrinterDriver = nullptr;
  decltype(&StartDocPrinterW) startDocPrinter = nullptr;
  decltype(&StartPagePrinter) startPagePrinter = nullptr;
  decltype(&WritePrinter) writePrinter = nullptr;
  decltype(&EndPagePrinter) endPagePrinter = nullptr;
  decltype(&EndDocPrinter) endDocPrinter = nullptr;
  decltype(&ClosePrinter) closePrinter = nullptr;
  DWORD loadError = 0;  // why the table could not be filled; every call then fails with it
};

// Gives the table at each use: the program's loads winspool.drv at the first, so that the spooler
// is asked for its printers only once a request needs them.
using WinspoolTable = const WinspoolApi& (*)();

// The backend over a table of functions.
std::unique_ptr<PrintSpooler> makeWindowsSpooler(WinspoolTable table);

}  // namespace bridge
