// The request target: its path, percent-decoded, and its query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Splits a request target (origin form "/path?query", absolute form "http://host/path?query", or
// "*") into its percent-decoded path and its query. False for a target that is none of these.
bool parseRequestTarget(std::string_view target, std::string& path, std::string& query);

// Decodes %XX escapes; nullopt for a "%" not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace bridge
