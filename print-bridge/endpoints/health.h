// GET /health: status, version, operating system and the bridge's clock.
#pragma once

#include <ctime>
#include <string>

#include "host/http/message.h"
#include "host/platform/local_time.h"

namespace bridge {

struct HealthResponse {
  std::string Status;
  std::string Version;
  std::string OS;
  std::string Timestamp;
};

void writeJson(std::string& out, const HealthResponse& reply);

// RFC 3339 at whole seconds: "Z" for an offset of less than a minute, else "+hh:mm" or "-hh:mm",
// the offset's seconds dropped.
std::string rfc3339(const CivilTime& time);
// The moment in the machine's local time, in that form.
std::string rfc3339LocalTime(std::time_t moment);

// Serves a GET, reporting the service's `version`; the route table answers any other method
// before this runs.
void handleHealth(Response& response, Request& request, const std::string& version);

}  // namespace bridge
