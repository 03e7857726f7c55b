// The JSON scanner never crashes or reads outside the text, tells members only of an outermost
// object, in the order they stand and inside the value it found, and finds the same value in the
// value's text alone as within a longer text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "endpoints/json_scanner.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

struct Told {
  size_t keyAt, valueAt;
  unsigned char first;
};

std::vector<Told> scan(std::string_view text, bridge::JsonScan& result) {
  std::vector<Told> told;
  result = bridge::scanJsonValue(text, [&](const bridge::JsonMember& member) {
    check(member.key.offset + member.key.length < text.size());
    check(text[member.key.offset - 1] == '"' && text[member.key.offset + member.key.length] == '"');
    if (member.string) {
      check(member.firstByteOfValue == '"');
      check(member.string->offset + member.string->length < text.size());
      check(text[member.string->offset - 1] == '"' && text[member.string->offset + member.string->length] == '"');
      // Resolving never fails on what the scanner accepted, nor outgrows the text.
      check(bridge::jsonStringValue(text, *member.string).size() <= member.string->length * 3);
    }
    told.push_back({member.key.offset, member.string ? member.string->offset : 0, member.firstByteOfValue});
  });
  return told;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bridge::JsonScan result;
  const std::vector<Told> told = scan(text, result);
  for (size_t i = 1; i < told.size(); ++i) check(told[i - 1].keyAt < told[i].keyAt);
  if (!told.empty()) check(result.firstByte == '{');
  if (result.failure) {
    check(result.valueEnd == 0);
    return 0;
  }
  check(result.valueEnd > 0 && result.valueEnd <= text.size());
  for (const Told& member : told) check(member.keyAt < result.valueEnd && member.valueAt < result.valueEnd);

  // The value alone, and the value followed by other text, scan alike.
  bridge::JsonScan alone;
  const std::vector<Told> toldAlone = scan(text.substr(0, result.valueEnd), alone);
  check(!alone.failure && alone.valueEnd == result.valueEnd && toldAlone.size() == told.size());
  return 0;
}
