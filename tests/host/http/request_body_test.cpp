#include "host/http/request_body.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace bridge {
namespace {

constexpr size_t kMiB = 1 << 20;

// A body whose room is the print limit commits what it holds and a step ahead, not its room.
TEST(RequestBody, CommitsWhatItHoldsNotTheRoomReserved) {
  RequestBody body;
  body.reserve(128 * kMiB);
  EXPECT_EQ(body.committed(), 0u);

  body.append(std::string(1024, 'a'));
  EXPECT_EQ(body.size(), 1024u);
  EXPECT_LE(body.committed(), 64u * 1024);

  const std::string block(64 * 1024, 'b');
  while (body.size() < 40 * kMiB) {
    body.append(block);
    ASSERT_GE(body.committed(), body.size());
    // At most one step ahead: double what it holds while that is small, 4 MiB at most.
    ASSERT_LE(body.committed(), body.size() + std::min(body.size(), 4 * kMiB) + 4096) << body.size();
  }
  EXPECT_EQ(body.view().substr(0, 1024), std::string(1024, 'a'));
  EXPECT_EQ(body.view().substr(body.size() - 3), "bbb");
}

TEST(RequestBody, KeepsItsBytesAndGivesItsMemoryBack) {
  RequestBody body;
  body.assign(std::string("{\"printer_name\":\"Kitchen\"}\0\xff", 28));
  EXPECT_EQ(body.view(), std::string("{\"printer_name\":\"Kitchen\"}\0\xff", 28));
  body.bytes()[0] = '[';
  EXPECT_EQ(body.view().front(), '[');
  body.release();
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(body.committed(), 0u);
  body.assign("");
  EXPECT_TRUE(body.empty());
}

TEST(RequestBody, RefusesBytesBeyondItsRoom) {
  RequestBody body;
  body.reserve(10);
  body.append("0123456789");
  EXPECT_THROW(body.append("x"), std::bad_alloc);
  EXPECT_EQ(body.view(), "0123456789");
}

}  // namespace
}  // namespace bridge
