#pragma once
// The development service run inside a test: HTTP and HTTPS listeners on
// ephemeral 127.0.0.1 ports, demo data loaded, and direct access to its state,
// its fault scripts and its log of requests received.
#include "dev_service/service_state.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane::devservice {

struct DevServiceOptions {
  int port = 0;        // 0: an ephemeral port
  int https_port = 0;  // 0: an ephemeral port
  // Holds the generated media, the TLS certificate and stored objects. Empty:
  // a fresh temporary folder that stop() removes.
  std::filesystem::path data_dir;
  std::string control_secret;  // empty: a random one
  std::string demo_email = "operator@demo.sorvane.test";
  std::string demo_password = "sorvane-demo";
  std::string invite_code = "DEMO-DZ";
  // Generate the demo media (music, intro, outro, logo) at start rather than
  // on the first request that needs each file.
  bool prepare_media = false;
  // Write one log line per request (method, path without query, status).
  bool log_requests = false;
};

class DevService {
 public:
  explicit DevService(DevServiceOptions options = {});
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // Binds both listeners and starts serving; throws std::runtime_error naming
  // the step that failed.
  void start();
  // Releases stalled replies, stops both listeners and removes a temporary
  // data folder. Safe to call twice.
  void stop();

  const std::string& base_url() const;        // http://127.0.0.1:<port>
  const std::string& https_base_url() const;  // https://127.0.0.1:<port>
  // The certificate authority that signed the HTTPS listener's certificate.
  std::filesystem::path ca_cert_path() const;
  const std::string& control_secret() const;
  const std::filesystem::path& data_dir() const;
  const DevServiceOptions& options() const;

  // Runs `fn` on the state under the service's lock.
  void with_state(const std::function<void(ServiceState&)>& fn);
  // A bearer token for the demo operator, as a sign-in would give.
  std::string sign_in_demo_operator();
  // Queues scripted replies; `script` is the body of POST /__control/script.
  // Throws std::invalid_argument for a malformed script.
  void script(const Json& script);
  // The requests received so far, as GET /__control/requests answers them.
  Json requests();
  // Back to the demo data; scripts and the request log are cleared and
  // stalled replies released.
  void reset();
  // The bytes of a stored object, or nothing when no object has that key.
  std::optional<std::string> read_object(const std::string& key);

 private:
  void start_listeners();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvane::devservice
