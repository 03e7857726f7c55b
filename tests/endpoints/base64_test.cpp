#include "endpoints/base64.h"
#include "support/thread_cpu_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace bridge {
namespace {

using testing::threadCpuTime;

// A plain padded encoder, independent of the decoder under test.
std::string encode(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    for (size_t j = 0; j < 4; ++j) text.push_back(j <= n ? alphabet[group >> (18 - 6 * j) & 0x3F] : '=');
  }
  return text;
}

struct ValidCase {
  std::string text;
  std::string bytes;
};

TEST(DecodeBase64, DecodesValidTexts) {
  const ValidCase cases[] = {
      {"", ""},
      {"\r\n", ""},
      {"\n\n\r", ""},
      {"Zm9v", "foo"},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYmFyZg==", "foobarf"},
      {"Zm9vYmFyZm8=", "foobarfo"},
      {"Zm9vYmFy\r\nZg==\r\n", "foobarf"},
      {"\nZ\rm\n9\r\nv", "foo"},           // line breaks inside a group
      {"Zg=\r\n=", "f"},                     // between the pad characters
      {"Zm8\n=\n\r\n", "fo"},                // before and after the padding
      {"Zm9vYmFyZm9vYmFy\nZm9v", "foobarfoobarfoo"},
      {"Zh==", "f"},                         // unused low bits set
      {"Zm9=", "fo"},
      {"Z///", "g\xff\xff"},
      {"+/+/", "\xfb\xff\xbf"},
      {"AAAA", std::string(3, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes = "stale";
    EXPECT_EQ(decodeBase64(c.text, bytes), std::nullopt);
    EXPECT_EQ(bytes, c.bytes);
    // In place, the bytes take the front of the text's own storage.
    std::string storage = c.text;
    const Base64Decoding decoding = decodeBase64InPlace(storage);
    EXPECT_EQ(decoding.failure, std::nullopt);
    EXPECT_EQ(storage.substr(0, decoding.size), c.bytes);
  }
}

TEST(DecodeBase64, RoundTripsEveryByteValueAtEveryPositionInAGroup) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t shift = 0; shift < 3; ++shift) {
    for (size_t length : {all.size(), all.size() - 1, all.size() - 2}) {
      const std::string input = all.substr(shift, length - shift);
      SCOPED_TRACE(::testing::Message() << "shift " << shift << " length " << input.size());
      std::string bytes;
      EXPECT_EQ(decodeBase64(encode(input), bytes), std::nullopt);
      EXPECT_EQ(bytes, input);
    }
  }
}

struct FailureCase {
  std::string text;
  size_t offset;
};

TEST(DecodeBase64, ReportsTheOffsetOfEachKindOfFault) {
  const FailureCase cases[] = {
      // a byte outside the alphabet
      {"ab c", 2},
      {" Zm9v", 0},
      {"Zm9v\t", 4},
      {"Zm9vYmF-", 7},
      {"Zm9v\r\n\xff", 6},
      {std::string("Zm\0v", 4), 2},
      // '=' as first or second character of a group
      {"=abc", 0},
      {"Z=", 1},
      {"Zm9v=", 4},
      {"Zm9vZ===", 5},
      {"\r\n=", 2},
      {"Z\n=", 2},
      // '=' as third character, then the end without the second '='
      {"Zg=", 3},
      {"Zg=\r\n", 5},
      {"Zm9vZg=\n", 8},
      // '=' as third character, then something other than '='
      {"Zg=x", 2},
      {"Zg=\r\nx", 4},
      {"Zg=Zg==", 2},
      // anything but a line break after the padding
      {"Zg==x", 4},
      {"Zg==\r\n=", 6},
      {"Zm8==", 4},
      {"Zm8=Zm9v", 4},
      {"Zg==\nZm9v", 5},
      // the text ends inside a group
      {"Z", 0},
      {"Zm", 0},
      {"Zm9", 0},
      {"Zm9vY", 4},
      {"Zm9vYmF", 4},
      {"Zm9\n", 1},
      {"Z\r\nm9", 2},
      {"Zm9vYm\r\n", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    std::string bytes = "stale";
    EXPECT_EQ(decodeBase64(c.text, bytes), "illegal base64 data at input byte " + std::to_string(c.offset));
    EXPECT_EQ(bytes, "");
  }
}

TEST(DecodeBase64, DecodesLargeInputsQuickly) {
  std::string input(48 << 20, '\0');
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 131 + (i >> 9));
  const std::string text = encode(input);
  std::string bytes;
  const auto start = threadCpuTime();
  ASSERT_EQ(decodeBase64(text, bytes), std::nullopt);
  const auto elapsed = threadCpuTime() - start;
  EXPECT_EQ(bytes, input);
  // 64 MB of text: linear decoding takes well under a second even with the sanitizers.
  EXPECT_LT(elapsed, std::chrono::seconds(3));
}

}  // namespace
}  // namespace bridge
