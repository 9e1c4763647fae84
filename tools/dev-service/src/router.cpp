/*
 * Gathers routes in a list and registers them on an httplib server, once per call of install, so
 * two listeners can share one list under different schemes. Ordinary handlers are wrapped so that
 * a request is first logged and matched against the fault script, then answered by the script or
 * by the handler.
 */
#include "router.h"

#include "fault_script.h"
#include "http_reply.h"
#include "request_log.h"

namespace sorvane::devservice {
namespace {

void register_route(httplib::Server& server, const std::string& method, const std::string& pattern,
                    Handler handler) {
  if (method == "GET") server.Get(pattern, std::move(handler));
  if (method == "POST") server.Post(pattern, std::move(handler));
  if (method == "PUT") server.Put(pattern, std::move(handler));
  if (method == "PATCH") server.Patch(pattern, std::move(handler));
  if (method == "DELETE") server.Delete(pattern, std::move(handler));
}

}  // namespace

void Router::add(std::string method, std::string pattern, Handler handler) {
  routes_.push_back({std::move(method), std::move(pattern), std::move(handler), false});
}

void Router::add_control(std::string method, std::string pattern, Handler handler) {
  routes_.push_back({std::move(method), std::move(pattern), std::move(handler), true});
}

// The wrapper keeps `this`, so the router must outlive the servers it was installed on.
Handler Router::observed(const Handler& handler, const std::string& scheme) const {
  return [this, handler, scheme](const httplib::Request& req, httplib::Response& res) {
    // Logging and taking the scripted reply share one lock. It is released before the reply is
    // played or the handler runs, as both may need the store again.
    auto scripted = store_.with([&](ServiceState& state) {
      append_request(state, request_log_entry(req, scheme));
      return take_scripted_reply(state, req.method, req.path);
    });
    if (scripted && !scripted->pass) {
      play_scripted_reply(*scripted, store_, res);
      return;
    }
    handler(req, res);
  };
}

void Router::install(httplib::Server& server, const std::string& scheme) const {
  // Controls first: httplib takes the first pattern that matches.
  for (const Route& route : routes_) {
    if (route.control) register_route(server, route.method, route.pattern, route.handler);
  }
  for (const Route& route : routes_) {
    if (!route.control) register_route(server, route.method, route.pattern, observed(route.handler, scheme));
  }
  // Registered last so it catches only what no route matched, and wrapped so unknown paths are
  // logged too.
  const Handler not_found = observed(
      [](const httplib::Request&, httplib::Response& res) { send(res, failure(404, "Not found")); },
      scheme);
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    register_route(server, method, ".*", not_found);
  }
}

}  // namespace sorvane::devservice
