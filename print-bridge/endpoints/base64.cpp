#include "endpoints/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace bridge {
namespace {

// Values 0..63 are sextets; the markers all have bit 6 or 7 set, so four sextets OR-ed together
// stay below 64 exactly when none of them is a marker.
constexpr uint8_t kPad = 0x40;
constexpr uint8_t kLineBreak = 0x41;
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> makeDecodeTable() {
  std::array<uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
  table['='] = kPad;
  table['\r'] = kLineBreak;
  table['\n'] = kLineBreak;
  return table;
}
constexpr auto kDecode = makeDecodeTable();

uint8_t sextetAt(std::string_view text, size_t pos) { return kDecode[static_cast<uint8_t>(text[pos])]; }

size_t skipLineBreaks(std::string_view text, size_t pos) {
  while (pos < text.size() && sextetAt(text, pos) == kLineBreak) ++pos;
  return pos;
}

char* writeGroup(char* out, uint32_t sextets) {
  out[0] = static_cast<char>(sextets >> 16);
  out[1] = static_cast<char>(sextets >> 8);
  out[2] = static_cast<char>(sextets);
  return out + 3;
}

struct Quantum {
  size_t next = 0;                    // where the following group begins
  size_t length = 0;                  // bytes written
  std::optional<size_t> failedAt;     // offset for the failure text
};

// The last group (padded or cut short) and every group holding line breaks. A failure's offset is
// the one base64.h names for its kind.
Quantum decodeQuantum(std::string_view text, size_t pos, char* out) {
  uint32_t sextets = 0;
  size_t count = 0;
  while (count < 4) {
    if (pos == text.size()) {
      if (count == 0) return {pos, 0, std::nullopt};
      return {pos, 0, pos - count};
    }
    const uint8_t value = sextetAt(text, pos++);
    if (value < 64) {
      sextets = sextets << 6 | value;
      ++count;
      continue;
    }
    if (value == kLineBreak) continue;
    if (value != kPad || count < 2) return {pos, 0, pos - 1};
    if (count == 2) {  // a second '=' must follow
      pos = skipLineBreaks(text, pos);
      if (pos == text.size()) return {pos, 0, text.size()};
      if (text[pos] != '=') return {pos, 0, pos - 1};
      ++pos;
    }
    pos = skipLineBreaks(text, pos);
    if (pos < text.size()) return {pos, 0, pos};
    break;
  }
  const size_t length = count - 1;
  sextets <<= 6 * (4 - count);
  char group[3];
  writeGroup(group, sextets);
  for (size_t i = 0; i < length; ++i) out[i] = group[i];
  return {pos, length, std::nullopt};
}

// Each table holds a character's sextet already shifted to its place in a group, and a bit above
// the group's 24 bits for anything outside the alphabet.
constexpr uint32_t kNotSextet = 1u << 24;

constexpr std::array<uint32_t, 256> makeShiftedTable(int shift) {
  std::array<uint32_t, 256> table{};
  for (size_t c = 0; c < 256; ++c)
    table[c] = kDecode[c] < 64 ? uint32_t{kDecode[c]} << shift : kNotSextet;
  return table;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kShifted = {makeShiftedTable(18), makeShiftedTable(12),
                                                                makeShiftedTable(6), makeShiftedTable(0)};

uint32_t groupAt(const unsigned char* p) {
  return kShifted[0][p[0]] | kShifted[1][p[1]] | kShifted[2][p[2]] | kShifted[3][p[3]];
}

// Whole groups of four alphabet characters; stops before the first group that holds anything else.
size_t decodePlainGroups(std::string_view text, size_t pos, char*& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  while (pos + 8 <= size) {
    const uint32_t first = groupAt(p + pos), second = groupAt(p + pos + 4);
    if ((first | second) >= kNotSextet) break;
    writeGroup(out, first);
    writeGroup(out + 3, second);
    out += 6;
    pos += 8;
  }
  while (pos + 4 <= size) {
    const uint32_t group = groupAt(p + pos);
    if (group >= kNotSextet) break;
    out = writeGroup(out, group);
    pos += 4;
  }
  return pos;
}

std::string failureText(size_t offset) { return "illegal base64 data at input byte " + std::to_string(offset); }

}  // namespace

Base64Decoding decodeBase64InPlace(std::span<char> storage) {
  const std::string_view text(storage.data(), storage.size());
  char* const begin = storage.data();
  char* out = begin;
  size_t pos = 0;
  while (pos < text.size()) {
    pos = decodePlainGroups(text, pos, out);
    if (pos == text.size()) break;
    const Quantum quantum = decodeQuantum(text, pos, out);
    if (quantum.failedAt) return {0, failureText(*quantum.failedAt)};
    out += quantum.length;
    pos = quantum.next;
  }
  return {static_cast<size_t>(out - begin), std::nullopt};
}

std::optional<std::string> decodeBase64(std::string_view text, std::string& bytes) {
  bytes.assign(text);
  Base64Decoding decoding = decodeBase64InPlace(bytes);
  bytes.resize(decoding.size);
  return std::move(decoding.failure);
}

}  // namespace bridge
