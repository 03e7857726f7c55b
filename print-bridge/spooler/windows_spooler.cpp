// The print spooler on Windows: winspool.drv, loaded and looked up once, on first use.
#include <windows.h>
#include <winspool.h>

#include <mutex>
#include <vector>

#include "spooler/spooler.h"
#include "spooler/utf16.h"
#include "spooler/windows_error_text.h"

namespace bridge {

namespace {

constexpr DWORD kLocalAndConnections = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;  // 6

struct Winspool {
  decltype(&EnumPrintersW) enumPrinters = nullptr;
  decltype(&OpenPrinterW) openPrinter = nullptr;
  decltype(&StartDocPrinterW) startDocPrinter = nullptr;
  decltype(&StartPagePrinter) startPagePrinter = nullptr;
  decltype(&WritePrinter) writePrinter = nullptr;
  decltype(&EndPagePrinter) endPagePrinter = nullptr;
  decltype(&EndDocPrinter) endDocPrinter = nullptr;
  decltype(&ClosePrinter) closePrinter = nullptr;
  DWORD loadError = 0;
};

template <class Function>
bool lookUp(HMODULE library, const char* name, Function& function) {
  // Through a plain function pointer type: FARPROC does not convert to the real signature directly.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
  return function != nullptr;
}

// The spooler's functions, looked up once for the process; safe under concurrent first use.
const Winspool& winspool() {
  static Winspool functions;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = LoadLibraryW(L"winspool.drv");
    if (library == nullptr) {
      functions.loadError = GetLastError();
      return;
    }
    const bool all = lookUp(library, "EnumPrintersW", functions.enumPrinters) &&
                     lookUp(library, "OpenPrinterW", functions.openPrinter) &&
                     lookUp(library, "StartDocPrinterW", functions.startDocPrinter) &&
                     lookUp(library, "StartPagePrinter", functions.startPagePrinter) &&
                     lookUp(library, "WritePrinter", functions.writePrinter) &&
                     lookUp(library, "EndPagePrinter", functions.endPagePrinter) &&
                     lookUp(library, "EndDocPrinter", functions.endDocPrinter) &&
                     lookUp(library, "ClosePrinter", functions.closePrinter);
    if (!all) functions.loadError = GetLastError() != 0 ? GetLastError() : ERROR_PROC_NOT_FOUND;
  });
  return functions;
}

SpoolerError errorFor(DWORD code) { return {code, windowsErrorText(code)}; }

// The failure of the call that just returned zero.
SpoolerError lastError() { return errorFor(GetLastError()); }

std::wstring wide(std::string_view utf8) {
  const std::u16string text = utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

class WindowsDocument : public PrintDocument {
 public:
  explicit WindowsDocument(HANDLE printer) : printer_(printer) {}
  ~WindowsDocument() override { winspool().endDocPrinter(printer_); }
  WindowsDocument(const WindowsDocument&) = delete;
  WindowsDocument& operator=(const WindowsDocument&) = delete;

  SpoolerStatus startPage() override {
    if (!winspool().startPagePrinter(printer_)) return lastError();
    return std::nullopt;
  }

  SpoolerStatus write(std::string_view bytes, std::uint32_t& written) override {
    DWORD count = 0;
    const BOOL ok = winspool().writePrinter(printer_, const_cast<char*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size()), &count);
    written = count;
    if (!ok) return lastError();
    return std::nullopt;
  }

  SpoolerStatus endPage() override {
    if (!winspool().endPagePrinter(printer_)) return lastError();
    return std::nullopt;
  }

 private:
  HANDLE printer_;
};

class WindowsPrinter : public PrinterHandle {
 public:
  explicit WindowsPrinter(HANDLE handle) : handle_(handle) {}
  ~WindowsPrinter() override { winspool().closePrinter(handle_); }
  WindowsPrinter(const WindowsPrinter&) = delete;
  WindowsPrinter& operator=(const WindowsPrinter&) = delete;

  StartedDocument startDocument(const DocumentInfo& document) override {
    std::wstring name = wide(document.name);
    std::wstring datatype = wide(document.datatype);
    DOC_INFO_1W info{name.data(), nullptr, datatype.data()};
    if (winspool().startDocPrinter(handle_, 1, reinterpret_cast<LPBYTE>(&info)) == 0) return {nullptr, lastError()};
    return {std::make_unique<WindowsDocument>(handle_), std::nullopt};
  }

 private:
  HANDLE handle_;
};

class WindowsSpooler : public PrintSpooler {
 public:
  PrinterList listPrinters() override {
    PrinterList list;
    const Winspool& spool = winspool();
    if (spool.loadError != 0) {
      list.error = errorFor(spool.loadError);
      return list;
    }
    // First ask with a one-byte buffer: success means there is nothing to list; otherwise the
    // spooler says how much room the list needs, and the second call gets exactly that.
    DWORD needed = 0, returned = 0;
    std::vector<BYTE> buffer(1);
    if (!spool.enumPrinters(kLocalAndConnections, nullptr, 5, buffer.data(), 1, &needed, &returned)) {
      const DWORD code = GetLastError();
      if (code != ERROR_INSUFFICIENT_BUFFER) {
        list.error = errorFor(code);
        return list;
      }
      buffer.assign(needed, 0);
      if (!spool.enumPrinters(kLocalAndConnections, nullptr, 5, buffer.data(), needed, &needed, &returned)) {
        list.error = lastError();
        return list;
      }
    } else {
      returned = 0;
    }
    const auto* entries = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
      list.names.push_back(utf16ToUtf8(reinterpret_cast<const char16_t*>(entries[i].pPrinterName)));
    return list;
  }

  OpenedPrinter openPrinter(const std::string& name) override {
    OpenedPrinter opened;
    const Winspool& spool = winspool();
    if (spool.loadError != 0) {
      opened.error = errorFor(spool.loadError);
      return opened;
    }
    // The spooler takes zero-terminated names: one holding U+0000 names no printer.
    if (name.find('\0') != std::string::npos) {
      opened.error = errorFor(ERROR_INVALID_PRINTER_NAME);
      return opened;
    }
    std::wstring wideName = wide(name);
    HANDLE handle = nullptr;
    if (!spool.openPrinter(wideName.data(), &handle, nullptr)) {
      opened.error = lastError();
      return opened;
    }
    opened.handle = std::make_unique<WindowsPrinter>(handle);
    return opened;
  }
};

}  // namespace

PrintSpooler& systemSpooler() {
  static WindowsSpooler spooler;
  return spooler;
}

}  // namespace bridge
