#include "host/local_time.h"

namespace bridge {

namespace {

CivilTime fromTm(const std::tm& tm) {
  CivilTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  return t;
}

bool toLocalTm(std::time_t moment, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &moment) == 0;
#else
  return localtime_r(&moment, &out) != nullptr;
#endif
}

bool toUtcTm(std::time_t moment, std::tm& out) {
#ifdef _WIN32
  return gmtime_s(&out, &moment) == 0;
#else
  return gmtime_r(&moment, &out) != nullptr;
#endif
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

long secondsOfDay(const CivilTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400L + t.hour * 3600L + t.minute * 60L + t.second;
}

}  // namespace

CivilTime utcTimeAt(std::time_t moment) {
  std::tm tm{};
  if (!toUtcTm(moment, tm)) return CivilTime{};
  return fromTm(tm);
}

CivilTime localTimeAt(std::time_t moment) {
  std::tm tm{};
  if (!toLocalTm(moment, tm)) return utcTimeAt(moment);
  CivilTime local = fromTm(tm);
  // The offset is what separates the local reading from the UTC reading of the same moment.
  local.offsetSeconds = secondsOfDay(local) - secondsOfDay(utcTimeAt(moment));
  return local;
}

}  // namespace bridge
