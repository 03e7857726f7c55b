// POST /print: one RAW spooler document holding exactly the decoded receipt bytes.
#pragma once

#include "host/http_message.h"
#include "spooler/spooler.h"

namespace bridge {

// Serves a POST; the route table answers any other method before this runs.
void handlePrint(Response& response, Request& request, PrintSpooler& spooler);

}  // namespace bridge
