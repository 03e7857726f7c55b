#include "spooler/utf16.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

TEST(Utf16, ConvertsNamesBothWays) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"Kitchen", u"Kitchen"},
      {"K\xc3\xbc" "che-Bon", u"K\u00fcche-Bon"},
      {"\xe5\x8e\xa8\xe6\x88\xbf", u"\u53a8\u623f"},
      {"Emoji\xf0\x9f\x8d\x95", u"Emoji\U0001F355"},  // a surrogate pair
      {"", u""},
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(utf8ToUtf16(utf8), utf16) << utf8;
    EXPECT_EQ(utf16ToUtf8(utf16.c_str()), utf8) << utf8;
  }
}

TEST(Utf16, LoneSurrogatesFromTheSpoolerBecomeReplacementCharacters) {
  const char16_t lowFirst[] = {u'a', 0xDC00, u'b', 0};
  const char16_t highLast[] = {u'a', 0xD83D, 0};
  const char16_t highThenText[] = {0xD83D, u'x', 0};
  EXPECT_EQ(utf16ToUtf8(lowFirst), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(utf16ToUtf8(highLast), "a\xef\xbf\xbd");
  EXPECT_EQ(utf16ToUtf8(highThenText), "\xef\xbf\xbdx");
  EXPECT_EQ(utf16ToUtf8(nullptr), "");
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8ToUtf16("a\xff" "b"), u"a\ufffdb");
  EXPECT_EQ(utf8ToUtf16("\xe2\x82"), u"\ufffd\ufffd");
}

}  // namespace
}  // namespace bridge
