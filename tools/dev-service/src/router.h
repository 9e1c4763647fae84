#pragma once
// The service's routes, installed on both listeners. Every route but the
// test controls is logged and can be scripted; a path that no route serves
// answers 404 in the service's envelope.
#include "state_store.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvane::devservice {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Router {
 public:
  explicit Router(StateStore& store) : store_(store) {}

  // `pattern` is a regular expression over the decoded path.
  void add(std::string method, std::string pattern, Handler handler);
  // Test controls: neither logged nor scriptable.
  void add_control(std::string method, std::string pattern, Handler handler);

  void install(httplib::Server& server, const std::string& scheme) const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    bool control = false;
  };
  Handler observed(const Handler& handler, const std::string& scheme) const;

  StateStore& store_;
  std::vector<Route> routes_;
};

}  // namespace sorvane::devservice
