/*
 * Stores header lines in one flat list that each lookup scans in order, and builds a reply whose
 * first commit settles its status.
 */
#include "host/http_message.h"

#include <algorithm>

namespace bridge {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

void Headers::add(std::string name, std::string value) { lines_.push_back({std::move(name), std::move(value)}); }

// The new line goes to the end, and name is read again after the removal, so it must not view a
// stored line.
void Headers::set(std::string_view name, std::string value) {
  remove(name);
  lines_.push_back({std::string(name), std::move(value)});
}

void Headers::remove(std::string_view name) {
  std::erase_if(lines_, [&](const HeaderLine& line) { return equalsIgnoringCase(line.name, name); });
}

bool Headers::has(std::string_view name) const { return first(name) != nullptr; }

const std::string* Headers::first(std::string_view name) const {
  for (const auto& line : lines_)
    if (equalsIgnoringCase(line.name, name)) return &line.value;
  return nullptr;
}

// The views point into the stored lines and last only until those change.
std::vector<std::string_view> Headers::values(std::string_view name) const {
  std::vector<std::string_view> found;
  for (const auto& line : lines_)
    if (equalsIgnoringCase(line.name, name)) found.push_back(line.value);
  return found;
}

// Swapping with an empty temporary frees the capacity, which clear() would normally keep.
void Request::releaseBody() { std::string().swap(body); }

void Response::commit(int status) {
  if (committed()) return;
  status_ = status;
}

bool Response::write(std::string_view bytes) {
  // No effect after an earlier commit: a 404 stays 404.
  commit(200);
  body_.append(bytes);
  return true;
}

}  // namespace bridge
