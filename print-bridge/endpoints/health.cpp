#include "endpoints/health.h"

#include <cstdint>

#include "host/platform/console_log.h"
#include "host/service/json_reply.h"
#include "host/platform/local_time.h"

namespace bridge {

void writeJson(std::string& out, const HealthResponse& reply) {
  JsonObjectWriter(out)
      .field("status", reply.Status)
      .field("version", reply.Version)
      .field("os", reply.OS)
      .field("timestamp", reply.Timestamp)
      .close();
}

namespace {

void appendDigits(std::string& out, std::int64_t value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<size_t>(width));
}

}  // namespace

std::string rfc3339(const CivilTime& t) {
  std::string text;
  text.reserve(25);
  appendDigits(text, t.year, 4);
  text.push_back('-');
  appendDigits(text, t.month, 2);
  text.push_back('-');
  appendDigits(text, t.day, 2);
  text.push_back('T');
  appendDigits(text, t.hour, 2);
  text.push_back(':');
  appendDigits(text, t.minute, 2);
  text.push_back(':');
  appendDigits(text, t.second, 2);
  const std::int64_t offsetMinutes = t.offsetSeconds / 60;  // seconds of an offset are dropped
  if (offsetMinutes == 0) {
    text.push_back('Z');
  } else {
    const std::int64_t east = offsetMinutes > 0 ? offsetMinutes : -offsetMinutes;
    text.push_back(offsetMinutes > 0 ? '+' : '-');
    appendDigits(text, east / 60, 2);
    text.push_back(':');
    appendDigits(text, east % 60, 2);
  }
  return text;
}

std::string rfc3339LocalTime(std::time_t moment) { return rfc3339(localTimeAt(moment)); }

void handleHealth(Response& response, Request&, const std::string& version) {
  static thread_local PerSecondText timestamp(rfc3339LocalTime);
  respondJSON(response, 200, HealthResponse{"ok", version, "windows", std::string(timestamp.now())});
  logLine("✓ Health check: OK");
}

}  // namespace bridge
