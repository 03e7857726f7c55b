#include "host/request_path.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

TEST(CleanPath, FollowsTheCleaningRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"/health", "/health"},
      {"", "/"},
      {"health", "/health"},
      {"//printers", "/printers"},
      {"/a//b///c", "/a/b/c"},
      {"/./health", "/health"},
      {"/x/../health", "/health"},
      {"/../../health", "/health"},
      {"/print/.", "/print"},
      {"/print/", "/print/"},
      {"/a/./", "/a/"},
      {"/a/b/..", "/a"},
      {"/x/../", "/"},
      {"/..", "/"},
      {"/...", "/..."},
      {"/a/..b/", "/a/..b/"},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(cleanPath(path), cleaned) << path;
}

TEST(RequestTarget, SplitsPathAndQueryAndDecodesOnlyThePath) {
  struct Case {
    std::string target, path, query;
    bool hasQuery;
  };
  const Case cases[] = {
      {"/health", "/health", "", false},
      {"/health?x=1", "/health", "x=1", true},
      {"/health?", "/health", "", true},
      {"/a%20b?q=%20", "/a b", "q=%20", true},
      {"/%2Fx", "//x", "", false},
      {"http://localhost:19000/health?a=b", "/health", "a=b", true},
      {"http://localhost:19000", "", "", false},
      {"*", "*", "", false},
  };
  for (const auto& c : cases) {
    std::string path, query;
    bool hasQuery = false;
    ASSERT_TRUE(parseRequestTarget(c.target, path, query, hasQuery)) << c.target;
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(query, c.query) << c.target;
    EXPECT_EQ(hasQuery, c.hasQuery) << c.target;
  }
}

TEST(RequestTarget, RefusesMalformedTargets) {
  for (const char* target : {"", "health", "/bad%zz", "/bad%4", "/bad%", "1http://x/", "mailto:x"}) {
    std::string path, query;
    bool hasQuery = false;
    EXPECT_FALSE(parseRequestTarget(target, path, query, hasQuery)) << target;
  }
}

TEST(PercentEncodePath, KeepsPathCharactersAndEscapesTheRest) {
  EXPECT_EQ(percentEncodePath("/a-b_c.d~e$&+,/:;=@"), "/a-b_c.d~e$&+,/:;=@");
  EXPECT_EQ(percentEncodePath("/a b?#%\"<>\xc3\xa9"), "/a%20b%3F%23%25%22%3C%3E%C3%A9");
}

TEST(HtmlEscape, EscapesTheFiveSpecialCharacters) {
  EXPECT_EQ(htmlEscape("/a?x=<1>&y='\"'"), "/a?x=&lt;1&gt;&amp;y=&#39;&#34;&#39;");
}

}  // namespace
}  // namespace bridge
