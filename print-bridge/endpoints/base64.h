#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Decodes standard, padded Base64 (RFC 4648 section 4). CR and LF are skipped wherever they stand;
// the unused low bits of the last character are ignored. Returns nullopt with bytes holding the
// result, or "illegal base64 data at input byte N" with bytes emptied, N counting every byte of
// text from 0.
std::optional<std::string> decodeBase64(std::string_view text, std::string& bytes);

}  // namespace bridge
