#include "host/http/head_rules.h"

#include <algorithm>
#include <string_view>

namespace bridge {

namespace {

bool hasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (equalsIgnoringCase(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

bool asksAboutServer(const Request& request) { return request.method == "OPTIONS" && request.target == "*"; }

bool clientKeepsAlive(const Request& request) {
  const auto connection = request.headers.values("Connection");
  const auto mentions = [&](std::string_view token) {
    return std::any_of(connection.begin(), connection.end(), [&](std::string_view v) { return hasToken(v, token); });
  };
  return request.version >= 11 ? !mentions("close") : mentions("keep-alive");
}

bool waitsForContinue(const Request& request) {
  const auto expect = request.headers.first("Expect");
  return request.version >= 11 && expect && equalsIgnoringCase(*expect, "100-continue");
}

}  // namespace bridge
