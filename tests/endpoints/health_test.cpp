#include "endpoints/health.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "support/server_fixture.h"

namespace bridge {
namespace {

#ifndef _WIN32
// Sets TZ for one test and restores the previous zone afterwards.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(HealthTimestamp, UsesTheOffsetInForceAtThatMoment) {
  const std::time_t winter = 1765790268;  // 2025-12-15T09:17:48Z
  const std::time_t summer = 1752571068;  // 2025-07-15T09:17:48Z
  struct Case {
    const char* zone;
    std::time_t moment;
    const char* expected;
  };
  const Case cases[] = {
      {"UTC", winter, "2025-12-15T09:17:48Z"},
      {"Europe/Berlin", winter, "2025-12-15T10:17:48+01:00"},
      {"Europe/Berlin", summer, "2025-07-15T11:17:48+02:00"},
      {"America/New_York", summer, "2025-07-15T05:17:48-04:00"},
      {"Asia/Kolkata", winter, "2025-12-15T14:47:48+05:30"},
      {"<-0530>5:30", winter, "2025-12-15T03:47:48-05:30"},
      {"Europe/London", winter, "2025-12-15T09:17:48Z"},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(rfc3339LocalTime(c.moment), c.expected) << c.zone;
  }
}

#endif  // zone names like Europe/Berlin are read from the system's zone database, which Windows lacks

TEST(HandleHealth, RepliesWithStatusVersionOsAndTimeThenLogs) {
  testing::CapturedLog log;
  Response response;
  Request request;
  request.method = "GET";
  handleHealth(response, request);

  EXPECT_EQ(response.status(), 200);
  EXPECT_EQ(*response.committedHeaders().first("Content-Type"), "application/json");
  const std::regex body(
      R"re(^\{"status":"ok","version":"1\.0\.0","os":"windows","timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)"\}\n$)re");
  EXPECT_TRUE(std::regex_match(response.body(), body)) << response.body();
  EXPECT_EQ(log.messages(), std::vector<std::string>{"✓ Health check: OK"});
}

TEST(HandleHealth, AnswersEveryOtherMethodWith405AndNoLogLine) {
  testing::CapturedLog log;
  for (const char* method : {"POST", "PUT", "DELETE", "HEAD", "get", "OPTIONS"}) {
    Response response;
    Request request;
    request.method = method;
    handleHealth(response, request);
    EXPECT_EQ(response.status(), 405) << method;
    EXPECT_EQ(response.body(), "{\"error\":\"Method not allowed\",\"message\":\"Use GET method\"}\n") << method;
  }
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace bridge
