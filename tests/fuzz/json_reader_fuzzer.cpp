// The request reader never crashes, reads within the body, and reads a value's own text alone
// exactly as it read it inside the whole body.
#include <cstdlib>

#include "endpoints/print_request.h"
#include "unicode.h"

namespace {

bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = bridge::validUtf8SequenceLength(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const bridge::PrintRequestReading reading = bridge::readPrintRequest(body);
  check(reading.valueEnd <= size);
  check(validUtf8(reading.request.PrinterName) && validUtf8(reading.request.DataBase64));
  if (reading.failure) {
    check(!reading.failure->text.empty());
    return 0;
  }
  check(reading.valueEnd > 0);
  const bridge::PrintRequestReading alone = bridge::readPrintRequest(body.substr(0, reading.valueEnd));
  check(!alone.failure && alone.valueEnd == reading.valueEnd);
  check(alone.request.PrinterName == reading.request.PrinterName);
  check(alone.request.DataBase64 == reading.request.DataBase64);
  return 0;
}
