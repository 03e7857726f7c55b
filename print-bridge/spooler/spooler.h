// The machine's print spooler, one call at a time: winspool on Windows, CUPS elsewhere. The
// endpoints decide the order of the calls and the clean-up; a backend only performs them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// A failed spooler call: the platform's error code and the operating system's text for it.
struct SpoolerError {
  std::uint32_t code = 0;
  std::string text;
};

// Empty when the call succeeded.
using SpoolerStatus = std::optional<SpoolerError>;

struct PrinterList {
  std::vector<std::string> names;  // in the spooler's order
  SpoolerStatus error;
};

struct DocumentInfo {
  std::string name;
  std::string datatype;
};

// An open printer handle, owned by one request.
class PrinterHandle {
 public:
  virtual ~PrinterHandle() = default;
  virtual SpoolerStatus startDocument(const DocumentInfo& document) = 0;
  virtual SpoolerStatus startPage() = 0;
  // One write of all bytes; `written` is the count the spooler took, which may be fewer.
  virtual SpoolerStatus write(std::string_view bytes, std::uint32_t& written) = 0;
  virtual SpoolerStatus endPage() = 0;
  // Clean-up calls: their results are not reported.
  virtual void endDocument() = 0;
  virtual void close() = 0;
};

struct OpenedPrinter {
  std::unique_ptr<PrinterHandle> handle;  // set when the printer was opened
  SpoolerStatus error;
};

class PrintSpooler {
 public:
  virtual ~PrintSpooler() = default;
  virtual PrinterList listPrinters() = 0;
  // Opens the printer by its name exactly as given.
  virtual OpenedPrinter openPrinter(const std::string& name) = 0;
};

// The spooler of the platform the program was built for.
PrintSpooler& systemSpooler();

}  // namespace bridge
