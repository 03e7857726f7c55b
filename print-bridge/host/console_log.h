// The process's one console log on standard error. Each entry is a local date-and-time prefix,
// the message and a line feed, written whole in one write under one lock.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace bridge {

// Writes an entry.
void logLine(std::string_view message);
// Writes an entry, then ends the process with exit status 1.
[[noreturn]] void logFatal(std::string_view message);

// "2026/12/15 10:23:46 ", the prefix of an entry begun at that moment.
std::string logPrefix(std::time_t moment);
// The entry as it is written, for a message begun at the current time.
std::string formatLogEntry(std::string_view message);

// Tests capture entries instead of writing them; an empty function restores standard error.
using LogSink = std::function<void(std::string_view entry)>;
void setLogSinkForTesting(LogSink sink);

}  // namespace bridge
