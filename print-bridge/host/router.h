// The route table: exact paths to handlers, redirects for unclean paths, 404 for the rest.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/http_message.h"

namespace bridge {

using HandlerFunction = std::function<void(Response&, Request&)>;

// Whether a route's handler waits on the print spooler.
enum class Blocking { no, yes };

class Router : public Handler {
 public:
  void add(std::string path, HandlerFunction handler, Blocking blocking = Blocking::no);

  void serve(Response& response, Request& request) override;
  bool mayBlock(const Request& request) const override;

 private:
  struct Route {
    std::string path;
    HandlerFunction handler;
    Blocking blocking;
  };
  // The route for an already clean path, or nullptr.
  const Route* find(const std::string& cleanedPath) const;

  std::vector<Route> routes_;
};

}  // namespace bridge
