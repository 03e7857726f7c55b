// The Windows console that the bridge runs in: what start-up sets on it.
#pragma once

#include <cstdint>

namespace bridge {

// A Windows console in QuickEdit mode starts a text selection at a mouse click, and while a
// selection is open every write to that console blocks. The console log writes under the
// process's one lock, so one stray click would stall every request until the selection is
// cancelled. QuickEdit is on by default in Windows consoles.

#ifdef _WIN32
// The console input mode `mode` with QuickEdit off and every other mode kept.
// ENABLE_EXTENDED_FLAGS is set too: without it SetConsoleMode leaves QuickEdit as it was.
std::uint32_t inputModeWithoutQuickEdit(std::uint32_t mode);

// When standard input is a Windows console, turns its QuickEdit mode off; returns whether it
// did. A pipe, a file or no standard input at all is left alone.
bool turnOffQuickEdit();
#else
// Only Windows consoles have QuickEdit.
inline bool turnOffQuickEdit() { return false; }
#endif

}  // namespace bridge
