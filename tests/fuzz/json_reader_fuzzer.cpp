// The request reader never crashes, locates members within the body, resolves them in place as a
// copy does, and reads a value's own text alone exactly as it read it inside the whole body.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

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

// The member's value as a copy and as resolved in place agree up to the first invalid byte.
std::string checkedValue(std::string_view body, const std::optional<bridge::JsonStringSpan>& span) {
  if (!span) return "";
  check(span->offset + span->length <= body.size());
  const std::string value = bridge::jsonStringValue(body, *span);
  check(validUtf8(value));
  std::string copy(body);
  const std::span<char> inPlace = bridge::resolveJsonStringInPlace(copy, *span);
  check(inPlace.size() <= span->length);
  const std::string_view resolved(inPlace.data(), inPlace.size());
  size_t same = 0;
  while (same < resolved.size() && bridge::validUtf8SequenceLength(resolved.substr(same)) > 0)
    same += bridge::validUtf8SequenceLength(resolved.substr(same));
  check(value.substr(0, same) == resolved.substr(0, same));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const bridge::PrintRequestReading reading = bridge::readPrintRequest(body);
  check(reading.valueEnd <= size);
  const std::string printerName = checkedValue(body, reading.printerName);
  const std::string dataBase64 = checkedValue(body, reading.dataBase64);
  if (reading.failure) {
    check(!reading.failure->text.empty());
    if (reading.failure->kind != bridge::JsonFailureKind::wrongKind) return 0;
  }
  check(reading.valueEnd > 0);
  const std::string_view value = body.substr(0, reading.valueEnd);
  const bridge::PrintRequestReading alone = bridge::readPrintRequest(value);
  check(alone.valueEnd == reading.valueEnd && alone.failure.has_value() == reading.failure.has_value());
  check(checkedValue(value, alone.printerName) == printerName);
  check(checkedValue(value, alone.dataBase64) == dataBase64);
  return 0;
}
