#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Decodes standard, padded Base64 (RFC 4648 section 4). CR and LF are skipped wherever they stand;
// the unused low bits of the last character are ignored. Returns nullopt with bytes holding the
// result, or "illegal base64 data at input byte N" with bytes emptied, N counting every byte of
// text from 0 and naming:
//   - a byte outside the alphabet, "=", CR and LF: that byte;
//   - "=" as a group's first or second character: that "=";
//   - "=" as the third character and no second "=": the text's length if the text ends there,
//     else the byte just before what stands in place of the second "=";
//   - anything but CR and LF after the padding: that byte;
//   - a last group of one to three characters without padding: the text's length minus their
//     number.
std::optional<std::string> decodeBase64(std::string_view text, std::string& bytes);

}  // namespace bridge
