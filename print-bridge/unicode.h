// UTF-8 rules shared by the JSON text, the request reader and the spooler's text conversions.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// The length of the valid UTF-8 sequence (RFC 3629: no overlong form, no surrogate, nothing above
// U+10FFFF) that begins text, or 0 where none begins.
size_t validUtf8SequenceLength(std::string_view text);

// The code point of a valid sequence of the given length.
char32_t decodeUtf8Sequence(std::string_view sequence, size_t length);

void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace bridge
