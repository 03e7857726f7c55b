// The decoder never crashes; what it accepts is whole padded groups, and decoding the canonical
// encoding of its output gives the same bytes.
#include <cstdlib>

#include "endpoints/base64.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::string encode(const std::string& bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    unsigned value = 0;
    for (size_t k = 0; k < 3; ++k) value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out.push_back(k <= n ? alphabet[(value >> (18 - 6 * k)) & 63] : '=');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  const auto failure = bridge::decodeBase64(text, bytes);
  if (failure) {
    check(bytes.empty() && failure->rfind("illegal base64 data at input byte ", 0) == 0);
    return 0;
  }
  size_t significant = 0;
  for (const char c : text) significant += c != '\r' && c != '\n';
  check(significant % 4 == 0 && bytes.size() <= significant / 4 * 3);
  std::string again;
  check(!bridge::decodeBase64(encode(bytes), again) && again == bytes);
  return 0;
}
