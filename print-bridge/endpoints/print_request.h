// The body of a print request: one JSON object with the members printer_name and data_base64.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

struct PrintRequest {
  std::string PrinterName;
  std::string DataBase64;
};

enum class JsonFailureKind { eof, unexpectedEof, syntax, wrongKind };

struct JsonReadFailure {
  JsonFailureKind kind;
  std::string text;
};

struct PrintRequestReading {
  PrintRequest request;
  std::optional<JsonReadFailure> failure;
  size_t valueEnd = 0;  // offset just past the one JSON value that was read (0 when none was complete)
};

// Reads one JSON value from the start of body into a PrintRequest. What follows that value is not
// looked at. The whole value is checked before any member is taken, so a syntax error anywhere wins
// over a member of the wrong kind; of several wrong kinds the first is reported, and the members
// that could be taken are still filled. Keys match the member names under Unicode simple case
// folding, a null member leaves its field alone, and a repeated key keeps its last string.
// Nesting is limited to 10000 objects and arrays, the outermost one included.
PrintRequestReading readPrintRequest(std::string_view body);

}  // namespace bridge
