/*
 * Runs a local web service on two loopback listeners, plain HTTP and HTTPS, which share one
 * router, one state store and one object store. Starting follows a fixed order: data folder,
 * settings, certificates, bound ports, demo state, routes and finally the accepting threads.
 * Requests are handled on the listeners' worker threads, while the owning program reaches the same
 * state directly through the store. Methods that touch the state or the stored objects need a
 * service that has been started, because both stores are created during the start.
 */
#include "dev_service/dev_service.h"

#include "crypto.h"
#include "demo_data.h"
#include "fault_script.h"
#include "email_address.h"
#include "page_origins.h"
#include "routes.h"
#include "session_auth.h"
#include "tls_certificate.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <chrono>
#include <thread>

namespace sorvane::devservice {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLoopback = "127.0.0.1";
// Uploads are at most 5 MiB per part and 25 MiB of telemetry; the margin
// lets an oversized request reach the handler's own checks.
constexpr std::size_t kLargestBody = 64 * 1024 * 1024;
// Enough workers that stalled replies do not starve the other tests' requests.
constexpr std::size_t kWorkerThreads = 32;

fs::path make_temporary_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvane-dev-service-XXXXXX";
  // mkdtemp replaces the six X characters in the string itself, so after a success pattern holds
  // the real path of the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("Failed to create data folder " + pattern + ": " + std::strerror(errno));
  }
  return pattern;
}

// Method, path and status; query strings (signatures) and QR codes stay out.
void log_request(const httplib::Request& req, const httplib::Response& res) {
  std::string path = req.path;
  // The code is part of the path here, so the whole path is replaced by a fixed text.
  if (path.rfind("/api/customers/by_qr/", 0) == 0) path = "/api/customers/by_qr/<redacted>";
  spdlog::info("{} {} -> {}", req.method, path, res.status);
}

int bind_loopback(httplib::Server& server, int port, const char* which) {
  // Port 0 lets the system choose and yields its choice; a fixed port yields itself, or -1 when it
  // cannot be bound. One test below therefore covers both ways of failing.
  const int bound = port == 0 ? server.bind_to_any_port(kLoopback) : (server.bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error(std::string("Failed to bind the ") + which + " listener to 127.0.0.1");
  return bound;
}

}  // namespace

// Members are destroyed from last to first, so the router and the context go before the stores
// they were built from. The threads must be joined before that, which the destructor does through
// stop().
struct DevService::Impl {
  DevServiceOptions options;
  fs::path data_dir;
  bool owns_data_dir = false;
  ServiceSettings settings;
  UrlSigner signer;
  TlsCredentials tls;
  std::unique_ptr<StateStore> store;
  std::unique_ptr<ObjectStore> objects;
  std::unique_ptr<DemoMedia> media;
  std::unique_ptr<RouteContext> ctx;
  std::unique_ptr<Router> router;
  std::unique_ptr<httplib::Server> http;
  std::unique_ptr<httplib::SSLServer> https;
  std::thread http_thread;
  std::thread https_thread;
  bool running = false;

  void configure(httplib::Server& server) {
    // The server takes ownership of the pool it gets. The two listeners do not share one, so each
    // has its own 32 workers.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server.set_payload_max_length(kLargestBody);
    if (options.log_requests) server.set_logger(log_request);
    allow_local_pages(server);
  }

  void reset() {
    // Replacing the whole state also drops edit sessions, queued deliveries, scripts and recorded
    // requests, none of which demo_state fills. The settings lie outside the state, so the
    // addresses and the control secret stay the same.
    store->with([&](ServiceState& state) { state = demo_state(settings); });
    objects->clear();
    store->release_waits();
  }
};

DevService::DevService(DevServiceOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

DevService::~DevService() { stop(); }

void DevService::start() {
  try {
    start_listeners();
  } catch (...) {
    // Nothing half-started stays behind: no threads run yet, and a
    // temporary data folder is removed.
    if (impl_->owns_data_dir) {
      // This form reports through the error code, so a failed clean-up cannot hide the original
      // exception. A folder named in the options is left alone.
      std::error_code ignored;
      fs::remove_all(impl_->data_dir, ignored);
    }
    throw;
  }
}

void DevService::start_listeners() {
  Impl& s = *impl_;
  if (s.running) return;
  // Remembered for later, because only a folder made here may be deleted.
  s.owns_data_dir = s.options.data_dir.empty();
  s.data_dir = s.owns_data_dir ? make_temporary_dir() : s.options.data_dir;
  fs::create_directories(s.data_dir);

  // Without a secret in the options, 16 random bytes give one of 32 hex characters.
  s.settings.control_secret = s.options.control_secret.empty() ? random_hex(16) : s.options.control_secret;
  s.settings.demo_email = s.options.demo_email;
  s.settings.demo_password = s.options.demo_password;
  s.settings.invite_code = s.options.invite_code;
  s.settings.data_dir = s.data_dir;

  s.tls = make_tls_credentials();
  // ca_cert_path() is built from the data folder, which must be set by now.
  write_ca_certificate(s.tls, ca_cert_path());
  s.http = std::make_unique<httplib::Server>();
  s.https = std::make_unique<httplib::SSLServer>(s.tls.server_cert.get(), s.tls.server_key.get());
  if (!s.https->is_valid()) throw std::runtime_error("Failed to start the HTTPS listener: invalid TLS setup");
  // Binding comes before the demo state: with port 0 the number is known only now, and demo_state
  // writes it into the media links.
  s.settings.http_base_url = "http://127.0.0.1:" + std::to_string(bind_loopback(*s.http, s.options.port, "HTTP"));
  s.settings.https_base_url =
      "https://127.0.0.1:" + std::to_string(bind_loopback(*s.https, s.options.https_port, "HTTPS"));

  s.store = std::make_unique<StateStore>(demo_state(s.settings));
  s.objects = std::make_unique<ObjectStore>(s.data_dir / "storage");
  s.media = std::make_unique<DemoMedia>(s.data_dir / "media");
  // Done before any request is accepted, so the start takes as long as ffmpeg needs and fails when
  // a file cannot be made.
  if (s.options.prepare_media) s.media->ensure_all();

  // The reset callback refers to the Impl, so it must not be called once that is destroyed.
  s.ctx = std::make_unique<RouteContext>(
      RouteContext{*s.store, *s.objects, s.signer, *s.media, s.settings, [&s] { s.reset(); }});
  s.router = std::make_unique<Router>(*s.store);
  install_all_routes(*s.router, *s.ctx);
  for (httplib::Server* server : {static_cast<httplib::Server*>(s.http.get()), static_cast<httplib::Server*>(s.https.get())}) {
    s.configure(*server);
  }
  s.router->install(*s.http, "http");
  s.router->install(*s.https, "https");
  // The sockets already listen, so requests made before these threads run
  // simply wait in the backlog.
  s.http_thread = std::thread([&s] { s.http->listen_after_bind(); });
  s.https_thread = std::thread([&s] { s.https->listen_after_bind(); });
  // stop() only reaches a server whose accept loop has started; waiting here
  // keeps a quick start-then-stop from leaving a listener blocked forever.
  while (!s.http->is_running() || !s.https->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Set last, since stop() does nothing until then.
  s.running = true;
}

void DevService::stop() {
  Impl& s = *impl_;
  // Covers a stop without a start, and the destructor after an explicit stop, where joining the
  // threads again would throw.
  if (!s.running) return;
  // The store is closed first because the joins below wait for requests still in progress. The
  // folder goes last, when no handler can be using it.
  s.store->close();
  s.http->stop();
  s.https->stop();
  s.http_thread.join();
  s.https_thread.join();
  s.running = false;
  if (s.owns_data_dir) {
    std::error_code ignored;
    fs::remove_all(s.data_dir, ignored);
  }
}

// Empty until the ports are bound. The reference leads into the Impl and ends with this object.
const std::string& DevService::base_url() const { return impl_->settings.http_base_url; }
const std::string& DevService::https_base_url() const { return impl_->settings.https_base_url; }
fs::path DevService::ca_cert_path() const { return impl_->data_dir / "tls" / "ca.pem"; }
// Gives the secret in use, including a generated one, whereas options() still shows the empty text
// that asked for it.
const std::string& DevService::control_secret() const { return impl_->settings.control_secret; }
const fs::path& DevService::data_dir() const { return impl_->data_dir; }
const DevServiceOptions& DevService::options() const { return impl_->options; }

void DevService::with_state(const std::function<void(ServiceState&)>& fn) { impl_->store->with(fn); }

std::string DevService::sign_in_demo_operator() {
  return impl_->store->with([&](ServiceState& state) {
    // The account is looked up anew each time, because the state can be changed freely through
    // with_state.
    UserAccount* user = state.find_user_by_email(normalized_email(impl_->settings.demo_email));
    if (!user) throw std::runtime_error("Failed to sign in: the demo operator no longer exists");
    return open_session(state, *user);
  });
}

void DevService::script(const Json& script) {
  // Parsed before the store is entered, so a script that the parser rejects by throwing leaves the
  // state unchanged.
  RouteScript route = parse_route_script(script);
  impl_->store->with([&](ServiceState& state) { state.scripts.push_back(std::move(route)); });
}

Json DevService::requests() {
  // The requests are copied inside the store's call, so the result does not change as more arrive.
  return impl_->store->with([](ServiceState& state) { return Json(state.requests); });
}

void DevService::reset() { impl_->reset(); }

std::optional<std::string> DevService::read_object(const std::string& key) { return impl_->objects->read(key); }

}  // namespace sorvane::devservice
