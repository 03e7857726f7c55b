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

std::string formatLogEntry(std::string_view message) {
  const CivilTime t = localNow();
  std::string entry;
  entry.reserve(20 + message.size() + 1);
  appendTwoDigits(entry, t.year / 100);
  appendTwoDigits(entry, t.year % 100);
  entry.push_back('/');
  appendTwoDigits(entry, t.month);
  entry.push_back('/');
  appendTwoDigits(entry, t.day);
  entry.push_back(' ');
  appendTwoDigits(entry, t.hour);
  entry.push_back(':');
  appendTwoDigits(entry, t.minute);
  entry.push_back(':');
  appendTwoDigits(entry, t.second);
  entry.push_back(' ');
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
