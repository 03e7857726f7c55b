#include "host/console_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/console_output.h"
#include "host/local_time.h"

namespace bridge {

namespace {

std::mutex logMutex;
LogSink testSink;

void appendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

// "2026/12/15 10:23:46 ": the local date and time at which an entry is begun.
std::string logPrefix(std::time_t moment) {
  const CivilTime t = localTimeAt(moment);
  std::string prefix;
  prefix.reserve(20);
  appendTwoDigits(prefix, t.year / 100);
  appendTwoDigits(prefix, t.year % 100);
  prefix.push_back('/');
  appendTwoDigits(prefix, t.month);
  prefix.push_back('/');
  appendTwoDigits(prefix, t.day);
  prefix.push_back(' ');
  appendTwoDigits(prefix, t.hour);
  prefix.push_back(':');
  appendTwoDigits(prefix, t.minute);
  prefix.push_back(':');
  appendTwoDigits(prefix, t.second);
  prefix.push_back(' ');
  return prefix;
}

std::string formatLogEntry(std::string_view message) {
  static thread_local PerSecondText prefix(logPrefix);
  std::string entry;
  entry.reserve(20 + message.size() + 1);
  entry.append(prefix.now());
  entry.append(message);
  if (entry.back() != '\n') entry.push_back('\n');
  return entry;
}

void logLine(std::string_view message) {
  // The entry is formed in a buffer of its own; only its one write holds the lock.
  const std::string entry = formatLogEntry(message);
  std::lock_guard lock(logMutex);
  if (testSink)
    testSink(entry);
  else
    writeToStandardError(entry);
}

void logFatal(std::string_view message) {
  logLine(message);
  std::_Exit(1);
}

void setLogSinkForTesting(LogSink sink) {
  std::lock_guard lock(logMutex);
  testSink = std::move(sink);
}

}  // namespace bridge
