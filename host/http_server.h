#pragma once
// cpp-httplib's server with a shutdown that does not wait on the browser.
// A browser keeps idle keep-alive connections (and connections it opened
// ahead of need) for as long as the server allows; httplib's own stop()
// waits for each of them to time out, which held a restart for half a
// minute under the full interface page. This server ends those at once and
// lets a connection that is answering finish its answer, then closes it.
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace sorvane::host {

class HttpServer : public httplib::Server {
 public:
  // Stops accepting, closes every connection that waits for its next
  // request, and has each busy one close after its current answer (which
  // says "Connection: close"). Later requests on open connections are not
  // served.
  void shut_down();

 private:
  // Replaces httplib's per-connection loop: the same keep-alive rules, with
  // a wait for the next request that shut_down() can end.
  bool process_and_close_socket(socket_t sock) override;

  // True when the connection brought something to read (a request or its
  // end) within the keep-alive time; false on time-out or shutdown.
  bool wait_for_request(socket_t sock) const;
  // Moves `sock` between waiting and busy; false once shutting down.
  bool start_request(socket_t sock);
  bool await_next_request(socket_t sock);
  void forget(socket_t sock);

  std::mutex mutex_;
  // Connections between requests. A socket stays open while listed here, so
  // shut_down() never touches a descriptor that was closed and reused.
  std::unordered_set<socket_t> waiting_;
  std::atomic<bool> shutting_down_{false};
};

}  // namespace sorvane::host
