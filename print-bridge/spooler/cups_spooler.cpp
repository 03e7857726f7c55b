// Each request gets a connection of its own (libcups keeps its state per thread, and no
// connection is shared between threads). Every call on it gives up after the inactivity limit without progress,
// so a CUPS server that stopped answering cannot hold a request for ever; a large job that keeps
// moving is never cut. The listing and the checks are sent as plain IPP requests on that
// connection because the libcups conveniences for them open connections of their own, which
// ignore the time-out.
//
// The winspool steps map onto CUPS as follows:
//   open printer    connect to the server (a server that is down fails here) and ask for the
//                   queue's attributes (an unknown queue fails here)
//   start document  Create-Job named after the document
//   start page      start the job's one document, format application/vnd.cups-raw
//   write           send all bytes of the document
//   end page        finish the document: CUPS accepts it for printing or says why not
//   end document    (the document's destructor) cancel the job if its document was never
//                   finished, so that nothing is left held on the queue
//   close           (the printer's destructor) close the connection
#include <cups/cups.h>

#include <memory>

#include "spooler/cups_spooler.h"

namespace bridge {

namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr const char* kRawFormat = "application/vnd.cups-raw";

SpoolerError lastCupsError() {
  return {static_cast<std::uint32_t>(cupsLastError()), cupsLastErrorString()};
}

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

int giveUpAfterTimeout(http_t*, void*) { return 0; }

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// A connection to the CUPS server with the inactivity limit set; null with the error on failure.
Connection connectToServer(std::chrono::duration<double> inactivityLimit, SpoolerStatus& error) {
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                               nullptr));
  if (!http) {
    error = lastCupsError();
    return nullptr;
  }
  httpSetTimeout(http.get(), inactivityLimit.count(), giveUpAfterTimeout, nullptr);
  return http;
}

std::string printerUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  return uri;
}

// Sends a request on the connection; the response, or null with the error.
IppMessage send(http_t* http, ipp_t* request, SpoolerStatus& error) {
  IppMessage response(cupsDoRequest(http, request, "/"));
  if (!response || !succeeded(cupsLastError())) {
    error = lastCupsError();
    return nullptr;
  }
  return response;
}

// A job created on the printer's connection, whose one document is the receipt.
class CupsDocument : public PrintDocument {
 public:
  CupsDocument(http_t* http, const std::string& printer, std::string name, int jobId,
               std::chrono::duration<double> inactivityLimit)
      : http_(http), printer_(printer), name_(std::move(name)), jobId_(jobId), inactivityLimit_(inactivityLimit) {}

  // Cancels the job if its document was never finished, so that nothing is left held on the queue.
  ~CupsDocument() override {
    if (documentFinished_) return;
    // A fresh connection: the job's own may be in the middle of a document that failed.
    SpoolerStatus ignored;
    if (Connection http = connectToServer(inactivityLimit_, ignored))
      cupsCancelJob2(http.get(), printer_.c_str(), jobId_, 0);
  }
  CupsDocument(const CupsDocument&) = delete;
  CupsDocument& operator=(const CupsDocument&) = delete;

  SpoolerStatus startPage() override {
    if (cupsStartDocument(http_, printer_.c_str(), jobId_, name_.c_str(), kRawFormat, 1) != HTTP_STATUS_CONTINUE)
      return lastCupsError();
    return std::nullopt;
  }

  SpoolerStatus write(std::string_view bytes, std::uint32_t& written) override {
    written = 0;
    if (cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) return lastCupsError();
    written = static_cast<std::uint32_t>(bytes.size());
    return std::nullopt;
  }

  SpoolerStatus endPage() override {
    if (!succeeded(cupsFinishDocument(http_, printer_.c_str()))) return lastCupsError();
    documentFinished_ = true;
    return std::nullopt;
  }

 private:
  http_t* http_;  // the printer's connection, which outlives the document
  const std::string& printer_;
  std::string name_;
  int jobId_;
  std::chrono::duration<double> inactivityLimit_;
  bool documentFinished_ = false;
};

// Closing the printer closes its connection.
class CupsPrinter : public PrinterHandle {
 public:
  CupsPrinter(Connection http, std::string name, std::chrono::duration<double> inactivityLimit)
      : http_(std::move(http)), name_(std::move(name)), inactivityLimit_(inactivityLimit) {}

  StartedDocument startDocument(const DocumentInfo& document) override {
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name_).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, document.name.c_str());
    SpoolerStatus error;
    IppMessage response = send(http_.get(), request, error);
    if (error) return {nullptr, error};
    ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
    if (id == nullptr) return {nullptr, SpoolerError{static_cast<std::uint32_t>(IPP_STATUS_ERROR_INTERNAL), "no job-id"}};
    return {std::make_unique<CupsDocument>(http_.get(), name_, document.name, ippGetInteger(id, 0), inactivityLimit_),
            std::nullopt};
  }

 private:
  Connection http_;
  std::string name_;
  std::chrono::duration<double> inactivityLimit_;
};

}  // namespace

PrinterList CupsSpooler::listPrinters() {
  PrinterList list;
  Connection http = connectToServer(inactivityLimit_, list.error);
  if (!http) return list;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  IppMessage response(cupsDoRequest(http.get(), request, "/"));
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return list;  // a server without queues
  if (!response || !succeeded(status)) {
    list.error = lastCupsError();
    return list;
  }
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a != nullptr; a = ippNextAttribute(response.get())) {
    const char* attributeName = ippGetName(a);
    if (attributeName != nullptr && std::string_view(attributeName) == "printer-name")
      list.names.emplace_back(ippGetString(a, 0, nullptr));
  }
  return list;
}

OpenedPrinter CupsSpooler::openPrinter(const std::string& name) {
  OpenedPrinter opened;
  if (name.find('\0') != std::string::npos) {
    // CUPS takes names as C strings; such a name can name no queue.
    opened.error = SpoolerError{static_cast<std::uint32_t>(IPP_STATUS_ERROR_NOT_FOUND),
                                "The printer or class does not exist."};
    return opened;
  }
  Connection http = connectToServer(inactivityLimit_, opened.error);
  if (!http) return opened;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  if (!send(http.get(), request, opened.error)) return opened;
  opened.handle = std::make_unique<CupsPrinter>(std::move(http), name, inactivityLimit_);
  return opened;
}

PrintSpooler& systemSpooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace bridge
