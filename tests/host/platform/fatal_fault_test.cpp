#include "host/platform/fatal_fault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/linker_map.h"

namespace bridge::trace_subjects {

// Reads through the pointer it is given: one into the first page, which no process maps, faults.
// (Not a null pointer: the sanitizers would report that load before it faults.)
[[gnu::noipa]] int readTheTillCounter(int* counter) { return *counter + 1; }

}  // namespace bridge::trace_subjects

namespace bridge {
namespace {

// The entry as a reader would use it: on Windows with each frame named through the map.
std::string named(const std::string& output) {
#ifdef _WIN32
  static const auto map = testing::LinkerMap::read(BRIDGE_TEST_MAP);
  return map ? map->symbolize(output, "host_tests.exe") : output;
#else
  return output;
#endif
}

// A fault on the way to reading memory writes its entry, which names the function that faulted,
// and the process still ends as a fault ends it.
TEST(FatalFaultDeathTest, AFaultWritesAnEntryThatNamesTheFaultingFunction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto entry = ::testing::Truly([](const std::string& output) {
    const std::string shown = named(output);
#ifdef _WIN32
    const bool fault = shown.find("access violation reading address 0x10") != std::string::npos;
#else
    const bool fault = shown.find("segmentation fault (SIGSEGV) at address 0x10") != std::string::npos;
#endif
    return shown.find("❌ Fatal fault, the bridge stops: ") != std::string::npos && fault &&
           shown.find("readTheTillCounter") != std::string::npos;
  });
  EXPECT_DEATH(
      {
        writeEntryOnFatalFault();
        trace_subjects::readTheTillCounter(reinterpret_cast<int*>(16));
      },
      entry);
}

}  // namespace
}  // namespace bridge
