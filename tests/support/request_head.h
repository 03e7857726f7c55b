// A request as its head alone describes it, for tests of the rules that look at heads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/http/message.h"

namespace bridge::testing {

inline Request requestHead(std::string method, std::string target, unsigned version,
                           const std::vector<std::pair<std::string, std::string>>& headers) {
  Request request;
  request.method = std::move(method);
  request.target = std::move(target);
  request.version = version;
  for (const auto& [name, value] : headers) request.headers.add(name, value);
  return request;
}

}  // namespace bridge::testing
