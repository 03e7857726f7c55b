#include "host/http/head_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bridge {
namespace {

Request head(std::string method, std::string target, unsigned version,
             std::vector<std::pair<std::string, std::string>> headers) {
  Request request;
  request.method = std::move(method);
  request.target = std::move(target);
  request.version = version;
  for (const auto& [name, value] : headers) request.headers.add(name, value);
  return request;
}

TEST(HeadRules, KeepAliveFollowsTheVersionAndEveryConnectionLine) {
  struct Case {
    const char* name;
    Request request;
    bool keepsAlive;
  };
  const Case cases[] = {
      {"HTTP/1.1 by default", head("GET", "/", 11, {}), true},
      {"HTTP/1.1 close", head("GET", "/", 11, {{"Connection", "close"}}), false},
      {"close in any case, in a list", head("GET", "/", 11, {{"connection", "TE, Close"}}), false},
      {"close on a second line", head("GET", "/", 11, {{"Connection", "TE"}, {"Connection", " close "}}), false},
      {"a token that merely contains close", head("GET", "/", 11, {{"Connection", "closed, noclose"}}), true},
      {"HTTP/1.0 by default", head("GET", "/", 10, {}), false},
      {"HTTP/1.0 keep-alive", head("GET", "/", 10, {{"Connection", "Keep-Alive"}}), true},
      {"HTTP/1.0 keep-alive among others", head("GET", "/", 10, {{"Connection", "foo,\tkeep-alive"}}), true},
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
      {"none", head("POST", "/print", 11, {}), false},
      {"100-continue", head("POST", "/print", 11, {{"Expect", "100-continue"}}), true},
      {"in capitals", head("POST", "/print", 11, {{"expect", "100-Continue"}}), true},
      {"another expectation", head("POST", "/print", 11, {{"Expect", "200-ok"}}), false},
      {"HTTP/1.0 knows no 100", head("POST", "/print", 10, {{"Expect", "100-continue"}}), false},
      {"the first line decides", head("POST", "/print", 11, {{"Expect", "foo"}, {"Expect", "100-continue"}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(waitsForContinue(c.request), c.waits) << c.name;
}

TEST(HeadRules, OnlyOptionsStarAsksAboutTheServer) {
  struct Case {
    Request request;
    bool aboutServer;
  };
  const Case cases[] = {
      {head("OPTIONS", "*", 11, {}), true},
      {head("OPTIONS", "*", 10, {}), true},
      {head("OPTIONS", "/print", 11, {}), false},
      {head("options", "*", 11, {}), false},
      {head("GET", "*", 11, {}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(asksAboutServer(c.request), c.aboutServer) << c.request.method << " " << c.request.target;
}

}  // namespace
}  // namespace bridge
