// GET /health: status, version, operating system and the bridge's clock.
#pragma once

#include <ctime>
#include <string>

#include "host/http_message.h"
#include "version.h"

namespace bridge {

inline constexpr const char* serviceVersion = BRIDGE_VERSION;

struct HealthResponse {
  std::string Status;
  std::string Version;
  std::string OS;
  std::string Timestamp;
};

void writeJson(std::string& out, const HealthResponse& reply);

// RFC 3339 at whole seconds in local time: "Z" for a zero offset, else "+hh:mm" or "-hh:mm".
std::string rfc3339LocalTime(std::time_t moment);

void handleHealth(Response& response, Request& request);

}  // namespace bridge
