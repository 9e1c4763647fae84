/*
 * Binds a loopback port, puts requests through an access check and routes them to a call, the
 * event stream, a kept answer, a local file or the page. start() binds, creates the access guard
 * for the bound port, installs the routes and only then starts the listening thread, so handlers
 * find access_ filled. A call that passes its checks gets a channel onto the event stream and goes
 * to the bridge or the platform hook, while its request returns 202. stop() closes the events and
 * the bridge before the server, then joins the thread.
 */
#include "app_server.h"

#include "common/expected.h"
#include "common/log.h"
#include "content_security_policy.h"
#include "http_server.h"
#include "local_file_response.h"
#include "mime_types.h"
#include "page_assets.h"
#include "page_call.h"
#include "request_head.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <stdexcept>

namespace sorvane::host {
namespace {

// 268,435,456 bytes; start() sets it as the limit on request bodies before anything is served.
constexpr std::size_t kMaxInvocationBytes = 256u * 1024 * 1024;
constexpr auto kEventKeepAlive = std::chrono::seconds(15);

// Keeps an absent header apart from an empty one; get_header_value() alone gives an empty string
// for both.
std::optional<std::string> header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

RequestFacts facts_of(const httplib::Request& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.host = header(request, "Host");
  // get_header_value() returns just the first Host, so the count is passed along for the guard to
  // notice repeated ones.
  facts.host_headers = request.get_header_value_count("Host");
  facts.fetch_site = header(request, "Sec-Fetch-Site");
  facts.origin = header(request, "Origin");
  facts.cookie = header(request, "Cookie");
  const std::string param(AccessGuard::kSecretParam);
  if (request.has_param(param.c_str())) facts.secret_in_url = request.get_param_value(param.c_str());
  return facts;
}

void respond_with_json(httplib::Response& response, int status, const nlohmann::ordered_json& value) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  // With `replace`, bytes that are not valid UTF-8 become U+FFFD; the default handler would throw
  // in the middle of a response.
  response.set_content(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                       "application/json");
}

// A call taken: its registration number tells the page which rosters of
// running calls already count it.
void respond_accepted(httplib::Response& response, std::uint64_t registered) {
  response.set_header(std::string(AppServer::kRegisteredHeader), std::to_string(registered));
  respond_with_json(response, AppServer::kAcceptedStatus, nullptr);
}

// The request's JSON arguments (an empty body: none), or the rejection's
// text. Ordered: records passed on unchanged keep their key order.
common::Expected<nlohmann::ordered_json, std::string> arguments_of(const httplib::Request& request,
                                                                   const std::string& what) {
  if (request.body.empty()) return nlohmann::ordered_json::object();
  // The `false` turns exceptions off, so malformed text comes back as a discarded value. Only the
  // syntax is checked: a body of `5` passes as well as an object does.
  auto args = nlohmann::ordered_json::parse(request.body, nullptr, false);
  if (args.is_discarded()) return common::unexpected("invalid args for " + what + ": the body is not JSON");
  return args;
}

std::optional<PageCall> call_of(const httplib::Request& request) {
  return page_call(header(request, "X-Sorvane-Page"), header(request, "X-Sorvane-Call"));
}

std::string missing_call_text(const std::string& name) {
  return "The call of " + name + " carries no valid page and call id";
}

// The last event a resuming page saw: the EventSource's own header on its
// reconnects, the query's `last` when the page opened the stream anew.
std::optional<std::uint64_t> last_event_id(const httplib::Request& request) {
  const auto text = header(request, "Last-Event-ID").value_or(
      request.has_param("last") ? request.get_param_value("last") : std::string());
  std::uint64_t id = 0;
  // The whole text must be one number: "42" gives 42, while "42x" stops early, "-1" does not parse
  // as unsigned and a value beyond 64 bits reports an error, so these three count as no id.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// A development build takes the page from the interface's dev server; the
// origin stays ours so cookies, /ipc and /asset work unchanged.
bool respond_from_development_page(const httplib::Request& request, httplib::Response& response,
                                   const PageSettings& page) {
  const std::string_view origin = development_page_origin();
  // No development server: the caller goes on to the built-in page assets.
  if (origin.empty()) return false;
  httplib::Client client{std::string(origin)};
  auto upstream = client.Get(request.path.c_str());
  if (!upstream) {
    response.status = 502;
    response.set_content("The development page server at " + std::string(origin) + " did not answer",
                         "text/plain");
    return true;
  }
  response.status = upstream->status;
  const bool index = request.path == "/" || request.path == "/index.html";
  // Only the index page gets the settings written in; scripts, styles and the rest pass through as
  // received.
  response.set_content(index ? index_with_settings(upstream->body, page) : upstream->body,
                       upstream->get_header_value("Content-Type").c_str());
  return true;
}

}  // namespace

AppServer::AppServer(AssetScope& scope, EventHub& events, CommandBridge& bridge,
                     PageSettings page, PlatformHook platform, HttpTiming timing)
    : scope_(scope),
      events_(events),
      bridge_(bridge),
      page_(std::move(page)),
      platform_(std::move(platform)),
      server_(std::make_unique<HttpServer>(timing)) {}

// Destroying a std::thread that is still joinable ends the process, so the thread is joined here
// even when nobody called stop().
AppServer::~AppServer() { stop(); }

void AppServer::start(int port, bool any_port_if_taken) {
  server_->set_payload_max_length(kMaxInvocationBytes);
  // Never another interface than loopback.
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("Failed to start the app server: no free port on 127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    port_ = port;
  } else if (any_port_if_taken) {
    log::logger(log::kShell)->warn("Port {} on 127.0.0.1 is taken; using a free one", port);
    // The nested call does the whole start, thread included. Without the return below, the rest
    // would run a second time and assign to a thread_ already running, which terminates the
    // process.
    start(0);
    return;
  } else {
    throw std::runtime_error("Failed to start the app server: cannot bind 127.0.0.1:" +
                             std::to_string(port));
  }
  server_->widen_listen_backlog();
  // Needs the port really bound, which for port 0 is known only now.
  access_.emplace(make_session_secret(), port_);
  install_routes();
  // listen_after_bind() blocks until the server is shut down, hence the separate thread.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void AppServer::stop() {
  // Open event streams keep their connections busy for as long as they last, so they are ended
  // before the join below waits for the server.
  events_.close();
  bridge_.shut_down();
  // False when start() never got as far as the thread, or when an earlier stop() already joined
  // it.
  if (thread_.joinable()) {
    server_->shut_down();
    thread_.join();
  }
}

void AppServer::install_routes() {
  // Works on the raw request head, which may hold several Cookie fields; one that carries the
  // secret is enough.
  server_->set_session_check([this](std::string_view head) {
    const auto cookies = head_field_values(head, "Cookie");
    return std::any_of(cookies.begin(), cookies.end(),
                       [this](std::string_view cookie) { return access_->cookie_holds_secret(cookie); });
  });
  // The question mark belongs to the match: a stream request must name its page in the query, and
  // a bare /events is answered with 400 at once.
  server_->set_stream_check([](std::string_view head) { return head.starts_with("GET /events?"); });
  server_->set_pre_routing_handler([this](const httplib::Request& request,
                                          httplib::Response& response) {
    // No other site's page may embed or read what we answer, whatever it is.
    response.set_header("Cross-Origin-Resource-Policy", "same-origin");
    // Runs before the routes below: Unhandled lets the request go on to them, Handled ends it with
    // the response as set here.
    const AccessDecision decision = access_->decide(facts_of(request));
    switch (decision.kind) {
      case AccessDecision::Kind::kAllow:
        return httplib::Server::HandlerResponse::Unhandled;
      case AccessDecision::Kind::kEnterWithSecret:
        // Trade the secret in the URL for the cookie and drop it from the
        // address bar and history.
        response.status = 303;
        response.set_header("Set-Cookie", access_->session_cookie());
        // The path comes without its query, so the redirect loses the secret and any other
        // parameter.
        response.set_header("Location", request.path);
        response.set_header("Cache-Control", "no-store");
        return httplib::Server::HandlerResponse::Handled;
      case AccessDecision::Kind::kRefuse:
        // Nothing of a refused request is read further (its body included);
        // the connection is not kept for another.
        response.status = 403;
        response.set_header("Connection", "close");
        response.set_content(decision.reason, "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Keeps a decision kind not listed above from reaching a route.
    return httplib::Server::HandlerResponse::Handled;
  });

  server_->Post(R"(/ipc/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    const auto call = call_of(request);
    if (!call) return respond_with_json(response, kRejectedStatus, missing_call_text(name));
    auto args = arguments_of(request, "command `" + name + "`");
    if (!args) return respond_with_json(response, kRejectedStatus, args.error());
    // Comes after both checks, since from here on the answer belongs to the event stream and no
    // longer to this response.
    auto answer = answer_on_stream(events_, kAnswerEvent, *call);
    bridge_.submit(name, std::move(*args), std::move(answer.channel));
    // Only the channel was moved out of `answer`, so its number is still readable. The answer
    // itself may reach the page before this acknowledgement does.
    respond_accepted(response, answer.registered);
  });

  server_->Post(R"(/platform/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    // Asked before the ids and the body are looked at. With a default PlatformHook every operation
    // is refused here, so its empty `submit` is not called.
    const auto refusal = platform_.refusal ? platform_.refusal(name)
                                           : std::optional<std::string>("Platform operation " + name + " not permitted");
    if (refusal) return respond_with_json(response, kRejectedStatus, *refusal);
    const auto call = call_of(request);
    if (!call) return respond_with_json(response, kRejectedStatus, missing_call_text(name));
    auto args = arguments_of(request, "platform operation " + name);
    if (!args) return respond_with_json(response, kRejectedStatus, args.error());
    auto answer = answer_on_stream(events_, kAnswerEvent, *call);
    platform_.submit(name, std::move(*args), std::move(answer.channel));
    respond_accepted(response, answer.registered);
  });

  server_->Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string page = request.has_param("page") ? request.get_param_value("page") : std::string();
    if (!is_valid_call_token(page)) {
      response.status = 400;
      response.set_content("The event stream needs the page's id", "text/plain");
      return;
    }
    // Subscribed before the headers go out: once the page's EventSource
    // reports "open", no later event can be missed.
    auto subscription = events_.subscribe({page, last_event_id(request)});
    response.set_header("Cache-Control", "no-store");
    // The provider is called again and again after this handler has returned; its copy of
    // `subscription` keeps the subscription alive until the response is gone. An empty frame
    // pointer or optional ends the stream properly, while a failed write returns false and drops
    // the connection.
    response.set_chunked_content_provider(
        "text/event-stream", [subscription](std::size_t, httplib::DataSink& sink) {
          const auto frame = subscription->next(kEventKeepAlive);
          if (!frame) {
            sink.done();
            return true;
          }
          return sink.write(frame->data(), frame->size());
        });
  });

  // A large answer, fetched once by the page it was for.
  server_->Get(R"(/answers/([A-Za-z0-9_-]{1,64}))", [this](const httplib::Request& request,
                                                       httplib::Response& response) {
    const std::string page = request.has_param("page") ? request.get_param_value("page") : std::string();
    // A missing page id is looked up as an empty one. The parcel leaves the store here, so a
    // repeated fetch gets the 404 even if this response breaks off halfway.
    auto payload = events_.take_parcel(page, request.matches[1].str());
    response.set_header("Cache-Control", "no-store");
    if (!payload) {
      response.status = 404;
      response.set_content("The answer is not kept any more", "text/plain");
      return;
    }
    // Shared because the provider runs after this handler returns, possibly several times, each
    // call sending the slice at `offset`.
    auto body = std::make_shared<std::string>(std::move(*payload));
    response.set_content_provider(body->size(), "application/json",
                                  [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    return sink.write(body->data() + offset, length);
                                  });
  });

  server_->Get(R"(/asset/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
    // The capture starts after "/asset/", and resolve() wants an absolute path:
    // "/asset//media/a.mp4" gives "/media/a.mp4", while "/asset/media/a.mp4" gives a relative path
    // and so 403. A file that does not exist gets the same 403.
    const auto file = scope_.resolve(request.matches[1]);
    if (!file) {
      response.status = 403;
      response.set_content("The file is not in the asset scope", "text/plain");
      return;
    }
    respond_with_local_file(*file, request, response);
  });

  // Matches every GET path, and routes are tried in the order they were added, so it has to stay
  // last.
  server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Content-Security-Policy", page_.content_security_policy);
    response.set_header("Cache-Control", "no-cache");
    if (respond_from_development_page(request, response, page_)) return;
    const PageAsset* asset = find_page_asset(request.path);
    if (!asset) {
      response.status = 404;
      response.set_content("Not found", "text/plain");
      return;
    }
    // Compares the asset's own path, not the requested one, so any URL that finds index.html gets
    // the settings.
    const bool index = asset->path == "/index.html";
    response.set_content(index ? index_with_settings(asset->content, page_) : std::string(asset->content),
                         std::string(mime_type_for(asset->path)));
  });
}

}  // namespace sorvane::host
