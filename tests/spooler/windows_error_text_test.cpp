#include "spooler/windows_error_text.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

TEST(WindowsErrorText, IsTheSystemMessageWithoutTrailingLineBreaks) {
  // Windows and Wine word these differently; both have a message for each.
  for (std::uint32_t code : {2u, 5u, 6u, 87u, 122u, 1801u}) {
    const std::string text = windowsErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
    EXPECT_EQ(text.rfind("winapi error #", 0), std::string::npos) << code << ": " << text;
  }
}

TEST(WindowsErrorText, ACodeWithoutAMessageIsNamedByNumber) {
  EXPECT_EQ(windowsErrorText(0x2000FFFFu), "winapi error #536936447");
}

TEST(WindowsErrorText, ZeroIsTheFailureOfACallThatSetNoError) {
  EXPECT_EQ(windowsErrorText(0), "invalid argument");
}

}  // namespace
}  // namespace bridge
