// A failure that a handler did not turn into a reply: its console entry names the peer and the
// failure and carries the stack where the failure was thrown.
#pragma once

#include <exception>
#include <string>

namespace bridge {

// The failure's own text: what() of an exception, else "unknown exception".
std::string describeFault(const std::exception_ptr& fault);

// Writes the entry for a connection whose handling failed unexpectedly.
void logHandlerFailure(const std::string& peer, const std::exception_ptr& fault);

}  // namespace bridge
