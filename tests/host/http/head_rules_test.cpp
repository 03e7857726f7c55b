#include "host/http/head_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/request_head.h"

namespace bridge {
namespace {

using testing::requestHead;

TEST(HeadRules, KeepAliveFollowsTheVersionAndEveryConnectionLine) {
  struct Case {
    const char* name;
    Request request;
    bool keepsAlive;
  };
  const Case cases[] = {
      {"HTTP/1.1 by default", requestHead("GET", "/", 11, {}), true},
      {"HTTP/1.1 close", requestHead("GET", "/", 11, {{"Connection", "close"}}), false},
      {"close in any case, in a list", requestHead("GET", "/", 11, {{"connection", "TE, Close"}}), false},
      {"close on a second line", requestHead("GET", "/", 11, {{"Connection", "TE"}, {"Connection", " close "}}), false},
      {"a token that merely contains close", requestHead("GET", "/", 11, {{"Connection", "closed, noclose"}}), true},
      {"HTTP/1.0 by default", requestHead("GET", "/", 10, {}), false},
      {"HTTP/1.0 keep-alive", requestHead("GET", "/", 10, {{"Connection", "Keep-Alive"}}), true},
      {"HTTP/1.0 keep-alive among others", requestHead("GET", "/", 10, {{"Connection", "foo,\tkeep-alive"}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(clientKeepsAlive(c.request), c.keepsAlive) << c.name;
}

TEST(HeadRules, OnlyAnHttp11HundredContinueWaitsForContinue) {
  struct Case {
    const char* name;
    Request request;
    bool waits;
  };
  const Case cases[] = {
      {"none", requestHead("POST", "/print", 11, {}), false},
      {"100-continue", requestHead("POST", "/print", 11, {{"Expect", "100-continue"}}), true},
      {"in capitals", requestHead("POST", "/print", 11, {{"expect", "100-Continue"}}), true},
      {"another expectation", requestHead("POST", "/print", 11, {{"Expect", "200-ok"}}), false},
      {"HTTP/1.0 knows no 100", requestHead("POST", "/print", 10, {{"Expect", "100-continue"}}), false},
      {"the first line decides", requestHead("POST", "/print", 11, {{"Expect", "foo"}, {"Expect", "100-continue"}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(waitsForContinue(c.request), c.waits) << c.name;
}

TEST(HeadRules, OnlyOptionsStarAsksAboutTheServer) {
  struct Case {
    Request request;
    bool aboutServer;
  };
  const Case cases[] = {
      {requestHead("OPTIONS", "*", 11, {}), true},
      {requestHead("OPTIONS", "*", 10, {}), true},
      {requestHead("OPTIONS", "/print", 11, {}), false},
      {requestHead("options", "*", 11, {}), false},
      {requestHead("GET", "*", 11, {}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(asksAboutServer(c.request), c.aboutServer) << c.request.method << " " << c.request.target;
}

}  // namespace
}  // namespace bridge
