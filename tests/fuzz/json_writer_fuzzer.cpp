// Any text becomes a valid JSON string of valid UTF-8 that reads back as the text, with every
// byte that begins no valid UTF-8 sequence replaced by U+FFFD.
#include <cstdlib>

#include "endpoints/print_request.h"
#include "host/service/json_text.h"
#include "unicode.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string json;
  bridge::appendJsonString(json, text);

  std::string expected;
  for (size_t i = 0; i < text.size();) {
    const size_t n = bridge::validUtf8SequenceLength(text.substr(i));
    expected.append(n == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(i, n));
    i += n == 0 ? 1 : n;
  }
  for (size_t i = 0; i < json.size();) {
    const size_t n = bridge::validUtf8SequenceLength(std::string_view(json).substr(i));
    check(n > 0);
    const unsigned char c = static_cast<unsigned char>(json[i]);
    check(c >= 0x20 && c != '<' && c != '>' && c != '&');  // compact and safe inside HTML
    i += n;
  }
  const std::string body = "{\"printer_name\":" + json + "}";
  const bridge::PrintRequestReading reading = bridge::readPrintRequest(body);
  check(!reading.failure && reading.printerName);
  check(bridge::jsonStringValue(body, *reading.printerName) == expected);
  return 0;
}
