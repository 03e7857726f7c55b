// UTF-8 and UTF-16 conversions for the spooler's wide-character interfaces.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// Bytes that begin no valid UTF-8 sequence become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

// A zero-terminated UTF-16 text; a null pointer gives an empty text. A surrogate pair gives one
// character, a surrogate without its partner U+FFFD.
std::string utf16ToUtf8(const char16_t* text);

}  // namespace bridge
