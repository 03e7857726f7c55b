#include "host/platform/console_mode.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace bridge {
namespace {

TEST(InputModeWithoutQuickEdit, ClearsQuickEditSetsExtendedFlagsAndKeepsTheRest) {
  struct Case {
    std::uint32_t mode, expected;
  };
  const Case cases[] = {
      // A new Windows console: processed, line and echo input, insert, QuickEdit, extended flags.
      {0x01f7, 0x01b7},
      {ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS, ENABLE_EXTENDED_FLAGS},
      // QuickEdit on without the extended flags: SetConsoleMode would ignore the change without them.
      {ENABLE_QUICK_EDIT_MODE | ENABLE_LINE_INPUT, ENABLE_EXTENDED_FLAGS | ENABLE_LINE_INPUT},
      {0, ENABLE_EXTENDED_FLAGS},
      {ENABLE_EXTENDED_FLAGS, ENABLE_EXTENDED_FLAGS},
      {ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT,
       ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS},
      {0xffffffff, 0xffffffff & ~static_cast<std::uint32_t>(ENABLE_QUICK_EDIT_MODE)},
  };
  for (const Case& c : cases) EXPECT_EQ(inputModeWithoutQuickEdit(c.mode), c.expected) << std::hex << c.mode;
}

// Standard input set to each handle in turn, and put back afterwards.
class StandardInput : public ::testing::Test {
 protected:
  void TearDown() override { SetStdHandle(STD_INPUT_HANDLE, saved_); }
  HANDLE saved_ = GetStdHandle(STD_INPUT_HANDLE);
};

TEST_F(StandardInput, ThatIsNoConsoleIsLeftAlone) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  for (HANDLE input : {readEnd, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
    SetStdHandle(STD_INPUT_HANDLE, input);
    EXPECT_FALSE(turnOffQuickEdit()) << input;
  }
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
}

}  // namespace
}  // namespace bridge
