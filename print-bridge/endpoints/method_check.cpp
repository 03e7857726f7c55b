#include "endpoints/method_check.h"

#include <string>

#include "host/json_reply.h"

namespace bridge {

bool requireMethod(Response& response, const Request& request, std::string_view allowed) {
  if (request.method == allowed) return true;
  respondJSON(response, 405, ErrorResponse{"Method not allowed", "Use " + std::string(allowed) + " method"});
  return false;
}

}  // namespace bridge
