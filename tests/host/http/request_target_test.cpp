#include "host/http/request_target.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

TEST(RequestTarget, SplitsPathAndQueryAndDecodesOnlyThePath) {
  struct Case {
    std::string target, path, query;
  };
  const Case cases[] = {
      {"/health", "/health", ""},
      {"/health?x=1", "/health", "x=1"},
      {"/health?", "/health", ""},
      {"/a%20b?q=%20", "/a b", "q=%20"},
      {"/%2Fx", "//x", ""},
      {"http://localhost:19000/health?a=b", "/health", "a=b"},
      {"http://localhost:19000", "", ""},
      {"*", "*", ""},
  };
  for (const auto& c : cases) {
    std::string path, query;
    ASSERT_TRUE(parseRequestTarget(c.target, path, query)) << c.target;
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(query, c.query) << c.target;
  }
}

TEST(RequestTarget, RefusesMalformedTargets) {
  for (const char* target : {"", "health", "/bad%zz", "/bad%4", "/bad%", "1http://x/", "mailto:x"}) {
    std::string path, query;
    EXPECT_FALSE(parseRequestTarget(target, path, query)) << target;
  }
}

}  // namespace
}  // namespace bridge
