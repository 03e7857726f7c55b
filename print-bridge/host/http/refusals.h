// Requests the server refuses before the handler chain sees them, and the replies it writes for
// them on its own: a complete reply with "Connection: close", after which the connection closes.
#pragma once

#include <boost/beast/core/error.hpp>

#include <optional>
#include <string>

#include "host/http/message.h"

namespace bridge {

enum class Refusal {
  headTooLarge,
  unsupportedTransferEncoding,
  missingHost,
  tooManyHosts,
  malformed,
};

// The refusal that the head alone calls for: a missing or repeated Host, a transfer coding other
// than chunked.
std::optional<Refusal> refusalForHead(const Request& request);

// The refusal for a request the parser found malformed.
Refusal refusalForParseError(const boost::beast::error_code& ec);

// The complete reply for a refusal.
std::string refusalReply(Refusal refusal);

}  // namespace bridge
