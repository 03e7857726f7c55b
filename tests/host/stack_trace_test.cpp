#include "host/stack_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "host/router.h"
#include "support/raw_http_client.h"
#include "support/server_fixture.h"

namespace bridge {
namespace {

// Not inlined, so that it is a frame of its own below the test's.
[[gnu::noinline]] std::string traceFromTwoCallsDeep(int depth) {
  if (depth > 0) return traceFromTwoCallsDeep(depth - 1);
  return currentStackTrace();
}

#ifdef _WIN32
// A shipped build has no symbols: a frame names its module and the offset in it.
const std::regex kOwnFrame(R"(^host_tests\.exe\+0x[0-9a-f]+$)");
#else
const std::regex kOwnFrame(R"(host_tests)");
#endif

int ownFrames(const std::string& trace) {
  int count = 0;
  for (auto line = trace.begin(); line != trace.end();) {
    const auto end = std::find(line, trace.end(), '\n');
    if (std::regex_search(std::string(line, end), kOwnFrame)) ++count;
    line = end == trace.end() ? end : end + 1;
  }
  return count;
}

TEST(StackTrace, NamesTheCallersFramesOneALine) {
  const std::string trace = traceFromTwoCallsDeep(2);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  // The three calls of traceFromTwoCallsDeep, the test body and more of the test program.
  EXPECT_GE(ownFrames(trace), 4) << trace;
  EXPECT_LE(trace.size(), 64u * 1024);
}

TEST(StackTrace, AHandlerFailureEntryCarriesTheFrames) {
  Router routes;
  routes.add("/throw", {"GET", [](Response&, Request&) { throw std::runtime_error("route table corrupted"); }});
  testing::CapturedLog log;
  testing::RunningServer server(routes);
  testing::RawConnection failing(server.port());
  failing.send("GET /throw HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(failing.readUntilClosed(), "");
  auto messages = log.messages();
  for (int i = 0; i < 500 && messages.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    messages = log.messages();
  }
  ASSERT_EQ(messages.size(), 1u);
  const std::string& entry = messages[0];
  const auto firstLineEnd = entry.find('\n');
  ASSERT_NE(firstLineEnd, std::string::npos) << entry;
  EXPECT_NE(entry.substr(0, firstLineEnd).find("route table corrupted"), std::string::npos) << entry;
  EXPECT_GE(ownFrames(entry.substr(firstLineEnd + 1)), 2) << entry;
  EXPECT_LE(entry.size(), 64u * 1024 + firstLineEnd + 1);
}

}  // namespace
}  // namespace bridge
