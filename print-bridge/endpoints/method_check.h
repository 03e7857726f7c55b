#pragma once

#include <string_view>

#include "host/http_message.h"

namespace bridge {

// Answers 405 unless the request's method is exactly `allowed` (case-sensitive); true when it is.
bool requireMethod(Response& response, const Request& request, std::string_view allowed);

}  // namespace bridge
