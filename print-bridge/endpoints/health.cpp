#include "endpoints/health.h"

#include <cstdio>
#include <cstdlib>

#include "endpoints/method_check.h"
#include "host/console_log.h"
#include "host/json_reply.h"
#include "host/local_time.h"

namespace bridge {

void writeJson(std::string& out, const HealthResponse& reply) {
  JsonObjectWriter(out)
      .field("status", reply.Status)
      .field("version", reply.Version)
      .field("os", reply.OS)
      .field("timestamp", reply.Timestamp)
      .close();
}

std::string rfc3339LocalTime(std::time_t moment) {
  const CivilTime t = localTimeAt(moment);
  char text[32];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                        t.minute, t.second);
  const long offsetMinutes = t.offsetSeconds / 60;  // seconds of an offset are dropped
  if (offsetMinutes == 0) {
    std::snprintf(text + n, sizeof text - n, "Z");
  } else {
    const long magnitude = std::labs(offsetMinutes);
    std::snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offsetMinutes > 0 ? '+' : '-', magnitude / 60,
                  magnitude % 60);
  }
  return text;
}

void handleHealth(Response& response, Request& request) {
  if (!requireMethod(response, request, "GET")) return;
  respondJSON(response, 200, HealthResponse{"ok", serviceVersion, "windows", rfc3339LocalTime(std::time(nullptr))});
  logLine("✓ Health check: OK");
}

}  // namespace bridge
