// The route table's path rules: the clean form of a path, and how a redirect writes it.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// The canonical form of a path: a leading "/", no runs of slashes, no "." segments, each ".."
// removed with the segment before it (and dropped at the root), a trailing slash kept unless the
// result is "/".
std::string cleanPath(std::string_view path);

// Percent-encodes a path for a "Location" header: letters, digits, "-_.~" and "$&+,/:;=@" stay.
std::string percentEncodePath(std::string_view path);

// Escapes the characters that HTML gives a meaning to: & < > " '.
std::string htmlEscape(std::string_view text);

}  // namespace bridge
