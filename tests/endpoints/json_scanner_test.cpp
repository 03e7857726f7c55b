#include "endpoints/json_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridge {
namespace {

// A member as the scanner tells it: its key's value, the first byte of its value, and the
// string's value when the value is a string.
std::string told(std::string_view json, const JsonMember& member) {
  std::string text = jsonStringValue(json, member.key) + "=" + static_cast<char>(member.firstByteOfValue);
  if (member.string) text += jsonStringValue(json, *member.string);
  return text;
}

struct Scanned {
  JsonScan scan;
  std::vector<std::string> members;
};

Scanned scan(std::string_view json) {
  Scanned scanned;
  scanned.scan = scanJsonValue(json, [&](const JsonMember& m) { scanned.members.push_back(told(json, m)); });
  return scanned;
}

TEST(JsonScanner, TellsTheOutermostMembersInOrder) {
  struct Case {
    std::string json;
    std::vector<std::string> members;
    size_t valueEnd;
  };
  const Case cases[] = {
      {R"({"a":"x","b":1,"c":null,"a":"y"})", {"a=\"x", "b=1", "c=n", "a=\"y"}, 32},
      {R"( {"o":{"inner":"no"},"l":["no"],"t":true} tail)", {"o={", "l=[", "t=t"}, 41},
      {R"({"k\u0065y":"v\n"})", {"key=\"v\n"}, 18},
      {R"({})", {}, 2},
      {R"(["a","b"])", {}, 9},
      {R"("a")", {}, 3},
  };
  for (const auto& c : cases) {
    const Scanned scanned = scan(c.json);
    EXPECT_FALSE(scanned.scan.failure) << c.json << ": " << scanned.scan.failure->text;
    EXPECT_EQ(scanned.members, c.members) << c.json;
    EXPECT_EQ(scanned.scan.valueEnd, c.valueEnd) << c.json;
  }
}

TEST(JsonScanner, TellsMembersBeforeALaterSyntaxError) {
  const Scanned scanned = scan(R"({"a":"x","b":[1,}")");
  ASSERT_TRUE(scanned.scan.failure);
  EXPECT_EQ(scanned.scan.failure->kind, JsonFailureKind::syntax);
  EXPECT_EQ(scanned.scan.failure->text, "invalid character '}' looking for beginning of value");
  EXPECT_EQ(scanned.members, (std::vector<std::string>{"a=\"x", "b=["}));
  EXPECT_EQ(scanned.scan.valueEnd, 0u);
}

TEST(JsonScanner, NamesTheFirstByteOfTheValueAndItsKind) {
  struct Case {
    std::string json;
    unsigned char firstByte;
    std::string_view kind;
  };
  const Case cases[] = {
      {" \t\r\n{}", '{', "object"}, {"[]", '[', "array"},     {"\"\"", '"', "string"},
      {"true", 't', "bool"},        {"false", 'f', "bool"},   {"-1", '-', "number"},
      {"7", '7', "number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan(c.json).scan.firstByte, c.firstByte) << c.json;
    EXPECT_EQ(jsonKindName(c.firstByte), c.kind) << c.json;
  }
  const Scanned empty = scan("  ");
  EXPECT_EQ(empty.scan.firstByte, 0);
  ASSERT_TRUE(empty.scan.failure);
  EXPECT_EQ(empty.scan.failure->kind, JsonFailureKind::eof);
}

}  // namespace
}  // namespace bridge
