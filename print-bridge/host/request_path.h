// Request-target and path rules of the route table.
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

// The canonical form of a path: a leading "/", no runs of slashes, no "." segments, each ".."
// removed with the segment before it (and dropped at the root), a trailing slash kept unless the
// result is "/".
std::string cleanPath(std::string_view path);

// Percent-encodes a path for a "Location" header: letters, digits, "-_.~" and "$&+,/:;=@" stay.
std::string percentEncodePath(std::string_view path);

// Escapes the characters that HTML gives a meaning to: & < > " '.
std::string htmlEscape(std::string_view text);

}  // namespace bridge
