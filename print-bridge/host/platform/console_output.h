// Standard error as the console log writes to it.
#pragma once

#include <string_view>

namespace bridge {

// Writes UTF-8 text to standard error in one write. A Windows console gets the text as UTF-16
// so that pictographs show as pictographs; a pipe or a file gets the UTF-8 bytes unchanged.
void writeToStandardError(std::string_view utf8);

}  // namespace bridge
