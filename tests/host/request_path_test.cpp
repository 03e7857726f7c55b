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

TEST(PercentEncodePath, KeepsPathCharactersAndEscapesTheRest) {
  EXPECT_EQ(percentEncodePath("/a-b_c.d~e$&+,/:;=@"), "/a-b_c.d~e$&+,/:;=@");
  EXPECT_EQ(percentEncodePath("/a b?#%\"<>\xc3\xa9"), "/a%20b%3F%23%25%22%3C%3E%C3%A9");
}

TEST(HtmlEscape, EscapesTheFiveSpecialCharacters) {
  EXPECT_EQ(htmlEscape("/a?x=<1>&y='\"'"), "/a?x=&lt;1&gt;&amp;y=&#39;&#34;&#39;");
}

}  // namespace
}  // namespace bridge
