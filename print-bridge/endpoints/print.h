// POST /print: one RAW spooler document holding exactly the decoded receipt bytes.
#pragma once

#include "host/http_message.h"
#include "spooler/spooler.h"

namespace bridge {

void handlePrint(Response& response, Request& request, PrintSpooler& spooler);

}  // namespace bridge
