#include "host/console_log.h"

#include <gtest/gtest.h>

#include <regex>

namespace bridge {
namespace {

TEST(ConsoleLog, EntryIsLocalDateTimePrefixMessageAndOneLineFeed) {
  const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  const std::string entry = formatLogEntry("✓ Health check: OK");
  EXPECT_TRUE(std::regex_search(entry, prefix)) << entry;
  EXPECT_EQ(entry.substr(20), "✓ Health check: OK\n");
}

TEST(ConsoleLog, EmptyMessageIsThePrefixWithItsBlankAndALineFeed) {
  const std::string entry = formatLogEntry("");
  EXPECT_EQ(entry.size(), 21u);
  EXPECT_EQ(entry.substr(19), " \n");
}

TEST(ConsoleLog, AMessageEndingInALineFeedGetsNoSecondOne) {
  EXPECT_EQ(formatLogEntry("trace\n").substr(20), "trace\n");
}

}  // namespace
}  // namespace bridge
