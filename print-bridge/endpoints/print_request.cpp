#include "endpoints/print_request.h"

#include <array>
#include <cstdint>
#include <vector>

#include "unicode.h"

namespace bridge {
namespace {

constexpr size_t kMaxDepth = 10000;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes a string may hold as they are: everything but the quote, the backslash and control characters.
constexpr std::array<bool, 256> makePlainStringBytes() {
  std::array<bool, 256> plain{};
  for (size_t c = 0x20; c < 256; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}
constexpr auto kPlainStringByte = makePlainStringBytes();

// The character as an error text shows it: quoted, with anything unprintable escaped, so the
// text stays valid UTF-8.
std::string quoteChar(unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '\'': return R"('\'')";
    case '\\': return R"('\\')";
    case '\a': return R"('\a')";
    case '\b': return R"('\b')";
    case '\f': return R"('\f')";
    case '\n': return R"('\n')";
    case '\r': return R"('\r')";
    case '\t': return R"('\t')";
    case '\v': return R"('\v')";
    default: break;
  }
  if (c < 0x20 || c >= 0x7f) return std::string("'\\x") + hex[c >> 4] + hex[c & 0xF] + "'";
  return std::string("'") + static_cast<char>(c) + "'";
}

JsonReadFailure syntaxFailure(unsigned char c, std::string_view context) {
  return {JsonFailureKind::syntax, "invalid character " + quoteChar(c) + " " + std::string(context)};
}

// Pass 1: finds where the first value ends and whether it is well formed, without recursion.
class ValueScanner {
 public:
  explicit ValueScanner(std::string_view text) : text_(text) {}

  // The offset just past the value, or 0 with failure() set.
  size_t scan();
  const std::optional<JsonReadFailure>& failure() const { return failure_; }

 private:
  enum class Step { value, valueOrArrayEnd, keyOrObjectEnd, key, colon, afterValue };
  enum class Container : unsigned char { object, array };

  bool atEnd() const { return pos_ == text_.size(); }
  unsigned char current() const { return static_cast<unsigned char>(text_[pos_]); }
  void skipSpace();
  bool fail(JsonReadFailure failure);
  bool truncated() { return fail({JsonFailureKind::unexpectedEof, "unexpected EOF"}); }
  bool syntaxError(std::string_view context) { return fail(syntaxFailure(current(), context)); }

  bool takeStep(Step& step);
  bool beginValue(Step& step);
  bool open(Container container);
  bool continueAfterValue(Step& step);
  bool scanScalar();
  bool scanString();
  bool scanEscape();
  bool scanNumber();
  bool scanDigits(std::string_view contextOfFirst);
  bool scanLiteral(std::string_view word);

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Container> open_;
  std::optional<JsonReadFailure> failure_;
};

size_t ValueScanner::scan() {
  skipSpace();
  if (atEnd()) {
    fail({JsonFailureKind::eof, "EOF"});
    return 0;
  }
  Step step = Step::value;
  do {
    skipSpace();
    if (atEnd()) truncated();
    if (failure_ || !takeStep(step)) return 0;
  } while (step != Step::afterValue || !open_.empty());
  return pos_;
}

void ValueScanner::skipSpace() {
  while (!atEnd() && isSpace(current())) ++pos_;
}

bool ValueScanner::fail(JsonReadFailure failure) {
  failure_ = std::move(failure);
  return false;
}

bool ValueScanner::takeStep(Step& step) {
  const unsigned char c = current();
  switch (step) {
    case Step::valueOrArrayEnd:
      if (c == ']') return continueAfterValue(step);
      return beginValue(step);
    case Step::value:
      return beginValue(step);
    case Step::keyOrObjectEnd:
      if (c == '}') return continueAfterValue(step);
      [[fallthrough]];
    case Step::key:
      if (c != '"') return syntaxError("looking for beginning of object key string");
      step = Step::colon;
      return scanString();
    case Step::colon:
      if (c != ':') return syntaxError("after object key");
      ++pos_;
      step = Step::value;
      return true;
    case Step::afterValue:
      return continueAfterValue(step);
  }
  return false;
}

bool ValueScanner::beginValue(Step& step) {
  switch (current()) {
    case '{':
      step = Step::keyOrObjectEnd;
      return open(Container::object);
    case '[':
      step = Step::valueOrArrayEnd;
      return open(Container::array);
    default:
      step = Step::afterValue;
      return scanScalar();
  }
}

bool ValueScanner::open(Container container) {
  open_.push_back(container);
  if (open_.size() > kMaxDepth) return syntaxError("exceeded max depth");
  ++pos_;
  return true;
}

// At ',' or the closing bracket that follows a value, or the closing bracket of an empty container.
bool ValueScanner::continueAfterValue(Step& step) {
  const unsigned char c = current();
  const bool inObject = open_.back() == Container::object;
  if (c == ',') {
    step = inObject ? Step::key : Step::value;
  } else if (c == (inObject ? '}' : ']')) {
    open_.pop_back();
    step = Step::afterValue;
  } else {
    return syntaxError(inObject ? "after object key:value pair" : "after array element");
  }
  ++pos_;
  return true;
}

bool ValueScanner::scanScalar() {
  const unsigned char c = current();
  if (c == '"') return scanString();
  if (c == '-' || isDigit(c)) return scanNumber();
  if (c == 't') return scanLiteral("true");
  if (c == 'f') return scanLiteral("false");
  if (c == 'n') return scanLiteral("null");
  return syntaxError("looking for beginning of value");
}

bool ValueScanner::scanString() {
  ++pos_;
  while (true) {
    while (!atEnd() && kPlainStringByte[current()]) ++pos_;
    if (atEnd()) return truncated();
    if (current() == '"') {
      ++pos_;
      return true;
    }
    if (current() != '\\') return syntaxError("in string literal");
    if (!scanEscape()) return false;
  }
}

bool ValueScanner::scanEscape() {
  ++pos_;
  if (atEnd()) return truncated();
  const std::string_view simple = "bfnrt\\/\"";
  if (simple.find(static_cast<char>(current())) != std::string_view::npos) {
    ++pos_;
    return true;
  }
  if (current() != 'u') return syntaxError("in string escape code");
  ++pos_;
  for (int i = 0; i < 4; ++i, ++pos_) {
    if (atEnd()) return truncated();
    if (hexValue(current()) < 0) return syntaxError("in \\u hexadecimal character escape");
  }
  return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? ; the number ends at the first byte that cannot
// continue it, which is then judged by whatever follows a value.
bool ValueScanner::scanNumber() {
  if (current() == '-' && !scanDigits("in numeric literal")) return false;
  if (current() == '0') {
    ++pos_;
  } else {
    while (!atEnd() && isDigit(current())) ++pos_;
  }
  if (!atEnd() && current() == '.') {
    if (!scanDigits("after decimal point in numeric literal")) return false;
    while (!atEnd() && isDigit(current())) ++pos_;
  }
  if (!atEnd() && (current() == 'e' || current() == 'E')) {
    if (pos_ + 1 < text_.size() && (text_[pos_ + 1] == '+' || text_[pos_ + 1] == '-')) ++pos_;
    if (!scanDigits("in exponent of numeric literal")) return false;
    while (!atEnd() && isDigit(current())) ++pos_;
  }
  return true;
}

// Steps over the byte before a required digit and checks that the digit is there.
bool ValueScanner::scanDigits(std::string_view contextOfFirst) {
  ++pos_;
  if (atEnd()) return truncated();
  if (!isDigit(current())) return syntaxError(contextOfFirst);
  return true;
}

bool ValueScanner::scanLiteral(std::string_view word) {
  ++pos_;
  for (size_t i = 1; i < word.size(); ++i, ++pos_) {
    if (atEnd()) return truncated();
    if (current() != static_cast<unsigned char>(word[i]))
      return syntaxError("in literal " + std::string(word) + " (expecting '" + word[i] + "')");
  }
  return true;
}

std::string_view kindOfValue(unsigned char first) {
  switch (first) {
    case '"': return "string";
    case '{': return "object";
    case '[': return "array";
    case 't': case 'f': return "bool";
    default: return "number";
  }
}

JsonReadFailure wrongKind(unsigned char firstByteOfValue, std::string_view target) {
  return {JsonFailureKind::wrongKind,
          "json: cannot unmarshal " + std::string(kindOfValue(firstByteOfValue)) + " into " + std::string(target)};
}

// Case folding as key matching does it: ASCII letters, and the two non-ASCII characters whose
// simple case folding orbit holds an ASCII letter (U+017F long s, U+212A Kelvin sign).
std::string foldedKey(std::string_view key) {
  std::string folded;
  folded.reserve(key.size());
  for (size_t i = 0; i < key.size();) {
    const std::string_view rest = key.substr(i);
    if (rest.starts_with("\xC5\xBF")) {
      folded.push_back('s');
      i += 2;
    } else if (rest.starts_with("\xE2\x84\xAA")) {
      folded.push_back('k');
      i += 3;
    } else {
      const char c = key[i++];
      folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return folded;
}

// Pass 2: walks a value pass 1 accepted and takes the top-level members into a PrintRequest.
class MemberReader {
 public:
  explicit MemberReader(std::string_view value) : text_(value) {}
  void read(PrintRequest& request, std::optional<JsonReadFailure>& failure);

 private:
  unsigned char current() const { return static_cast<unsigned char>(text_[pos_]); }
  void skipSpace();
  void readMembers(PrintRequest& request, std::optional<JsonReadFailure>& failure);
  std::string* fieldFor(PrintRequest& request, std::string_view key, std::string_view& name) const;
  void skipValue();
  void skipString();
  std::string readString();
  void readEscape(std::string& out);
  std::optional<uint32_t> hex4At(size_t at) const;

  std::string_view text_;
  size_t pos_ = 0;
};

void MemberReader::read(PrintRequest& request, std::optional<JsonReadFailure>& failure) {
  skipSpace();
  const unsigned char first = current();
  if (first == 'n') return;
  if (first != '{') {
    failure = wrongKind(first, "print request of type object");
    return;
  }
  ++pos_;
  readMembers(request, failure);
}

void MemberReader::skipSpace() {
  while (pos_ < text_.size() && isSpace(current())) ++pos_;
}

void MemberReader::readMembers(PrintRequest& request, std::optional<JsonReadFailure>& failure) {
  while (true) {
    skipSpace();
    if (current() == '}') return;
    if (current() == ',') {
      ++pos_;
      skipSpace();
    }
    const std::string key = readString();
    skipSpace();
    ++pos_;  // ':'
    skipSpace();
    std::string_view name;
    std::string* field = fieldFor(request, key, name);
    const unsigned char first = current();
    if (field && first == '"') {
      *field = readString();
    } else if (field && first != 'n' && !failure) {
      failure = wrongKind(first, "field " + std::string(name) + " of type string");
      skipValue();
    } else {
      skipValue();
    }
  }
}

std::string* MemberReader::fieldFor(PrintRequest& request, std::string_view key, std::string_view& name) const {
  static constexpr std::string_view printerName = "printer_name";
  static constexpr std::string_view dataBase64 = "data_base64";
  const std::string folded = foldedKey(key);
  if (folded == printerName) {
    name = printerName;
    return &request.PrinterName;
  }
  if (folded == dataBase64) {
    name = dataBase64;
    return &request.DataBase64;
  }
  return nullptr;
}

// Values here are well formed and sit inside an object, so a scalar other than a string ends at
// whitespace, ',' or '}'.
void MemberReader::skipValue() {
  const unsigned char first = current();
  if (first == '"') return skipString();
  if (first != '{' && first != '[') {
    while (!isSpace(current()) && current() != ',' && current() != '}') ++pos_;
    return;
  }
  size_t depth = 0;
  do {
    const unsigned char c = current();
    if (c == '"') {
      skipString();
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++pos_;
  } while (depth > 0);
}

void MemberReader::skipString() {
  ++pos_;
  while (current() != '"') pos_ += current() == '\\' ? 2 : 1;
  ++pos_;
}

std::string MemberReader::readString() {
  std::string out;
  ++pos_;
  while (true) {
    const size_t start = pos_;
    while (current() < 0x80 && kPlainStringByte[current()]) ++pos_;
    out.append(text_.substr(start, pos_ - start));
    const unsigned char c = current();
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      readEscape(out);
      continue;
    }
    const size_t length = validUtf8SequenceLength(text_.substr(pos_));
    out.append(length == 0 ? kReplacementCharacter : text_.substr(pos_, length));
    pos_ += length == 0 ? 1 : length;
  }
}

void MemberReader::readEscape(std::string& out) {
  const char c = text_[pos_ + 1];
  if (c != 'u') {
    static constexpr std::string_view from = "bfnrt\\/\"";
    static constexpr std::string_view to = "\b\f\n\r\t\\/\"";
    out.push_back(to[from.find(c)]);
    pos_ += 2;
    return;
  }
  const uint32_t unit = *hex4At(pos_);
  pos_ += 6;
  if (unit < 0xD800 || unit > 0xDFFF) {
    appendUtf8(out, static_cast<char32_t>(unit));
    return;
  }
  // Only a high surrogate directly followed by an escaped low one makes a character; any other
  // surrogate stands for U+FFFD on its own and leaves the next escape to be read by itself.
  const std::optional<uint32_t> next = hex4At(pos_);
  if (unit <= 0xDBFF && next && *next >= 0xDC00 && *next <= 0xDFFF) {
    appendUtf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (*next - 0xDC00)));
    pos_ += 6;
    return;
  }
  out.append(kReplacementCharacter);
}

// The code unit of the \uXXXX escape at `at`, if one is there.
std::optional<uint32_t> MemberReader::hex4At(size_t at) const {
  if (at + 6 > text_.size() || text_[at] != '\\' || text_[at + 1] != 'u') return std::nullopt;
  uint32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexValue(static_cast<unsigned char>(text_[i]));
    if (digit < 0) return std::nullopt;
    unit = unit << 4 | static_cast<uint32_t>(digit);
  }
  return unit;
}

}  // namespace

PrintRequestReading readPrintRequest(std::string_view body) {
  PrintRequestReading reading;
  ValueScanner scanner(body);
  const size_t end = scanner.scan();
  if (scanner.failure()) {
    reading.failure = scanner.failure();
    return reading;
  }
  reading.valueEnd = end;
  MemberReader(body.substr(0, end)).read(reading.request, reading.failure);
  return reading;
}

}  // namespace bridge
