// The machine's clock, read in local time (with the zone's offset) and in UTC.
#pragma once

#include <ctime>

namespace bridge {

struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int weekday = 4;           // 0 is Sunday
  long offsetSeconds = 0;    // local time minus UTC
};

// The moment in the zone in force at that moment, daylight saving included; UTC when the system
// cannot report a zone.
CivilTime localTimeAt(std::time_t moment);
CivilTime utcTimeAt(std::time_t moment);

inline CivilTime localNow() { return localTimeAt(std::time(nullptr)); }

}  // namespace bridge
