// The route table: exact paths to endpoints, redirects for unclean paths, 404 for the rest.
#pragma once

#include <string>
#include <vector>

#include "host/http/handler_chain.h"

namespace bridge {

class Router : public HandlerChain {
 public:
  void add(std::string path, Endpoint endpoint);

  // Answers a target of "*", an unclean path (301), a path without a route (404) and a method
  // the path's endpoint does not serve (405); hands every other request to its endpoint.
  const Endpoint* endpointFor(Response& response, const Request& request) const override;

 private:
  struct Route {
    std::string path;
    Endpoint endpoint;
  };
  std::vector<Route> routes_;
};

}  // namespace bridge
