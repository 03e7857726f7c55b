// Reads bodies from standard input, each as a 4-byte big-endian length and the bytes, and writes
// for each one line with how the print request reader took it: "ok", "wrongKind", "syntax",
// "eof" or "unexpectedEof". The differential test compares these with another JSON parser.
#include <cstdint>
#include <cstdio>
#include <string>

#include "endpoints/print_request.h"

int main() {
  unsigned char size[4];
  while (std::fread(size, 1, 4, stdin) == 4) {
    const std::uint32_t length =
        std::uint32_t{size[0]} << 24 | std::uint32_t{size[1]} << 16 | std::uint32_t{size[2]} << 8 | size[3];
    std::string body(length, '\0');
    if (std::fread(body.data(), 1, length, stdin) != length) return 1;
    const auto reading = bridge::readPrintRequest(body);
    const char* kind = "ok";
    if (reading.failure) {
      switch (reading.failure->kind) {
        case bridge::JsonFailureKind::eof: kind = "eof"; break;
        case bridge::JsonFailureKind::unexpectedEof: kind = "unexpectedEof"; break;
        case bridge::JsonFailureKind::syntax: kind = "syntax"; break;
        case bridge::JsonFailureKind::wrongKind: kind = "wrongKind"; break;
      }
    }
    std::printf("%s\n", kind);
  }
  return 0;
}
