/*
 * Turns a JSON script into a queue of replies, hands them out one request at a time and plays them
 * over HTTP. Validation happens wholly while parsing, which touches no shared state, so a faulty
 * script is refused before it can queue anything. Taking a reply moves it out of the shared state;
 * playing it then needs only that reply and the store it waits on.
 */
#include "fault_script.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace sorvane::devservice {
namespace {

// A stall outlives any client time-out of the system, yet never pins a
// worker thread forever.
constexpr std::chrono::minutes kLongestStall{15};
constexpr int kMostRepeats = 10000;

// An absent key and an explicit null both give the fallback. A value the JSON library cannot
// convert becomes an invalid_argument that names the key, while a fraction read as an int is cut,
// so 200.9 gives 200.
template <class T>
T field_or(const Json& object, const char* key, T fallback, const char* expected) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    throw std::invalid_argument(std::string("Invalid script: \"") + key + "\" must be " + expected);
  }
}

// The empty text means no drop, because parse_reply passes it as the fallback when the key is
// absent.
ScriptedReply::Drop parse_drop(const std::string& drop) {
  if (drop.empty()) return ScriptedReply::Drop::none;
  if (drop == "before_body") return ScriptedReply::Drop::before_body;
  if (drop == "during_body") return ScriptedReply::Drop::during_body;
  throw std::invalid_argument("Invalid script: \"drop\" must be \"before_body\" or \"during_body\"");
}

ScriptedReply parse_reply(const Json& spec) {
  if (!spec.is_object()) throw std::invalid_argument("Invalid script: each reply must be an object");
  ScriptedReply reply;
  reply.status = field_or<int>(spec, "status", 200, "a number");
  if (reply.status < 100 || reply.status > 599) throw std::invalid_argument("Invalid script: \"status\" must be 100 to 599");
  // "json" wins over "body" when both are given. The test is for presence, not for null, so
  // "json": null answers with the four characters null.
  if (spec.contains("json")) {
    reply.body = spec["json"].dump();
  } else {
    reply.body = field_or<std::string>(spec, "body", "", "a text");
  }
  reply.content_type = field_or<std::string>(spec, "content_type", "application/json", "a text");
  // A negative delay counts as none: -50 becomes 0.
  reply.delay_ms = std::max(0, field_or<int>(spec, "delay_ms", 0, "a number"));
  reply.stall = field_or<bool>(spec, "stall", false, "a boolean");
  reply.drop = parse_drop(field_or<std::string>(spec, "drop", "", "a text"));
  reply.pass = field_or<bool>(spec, "pass", false, "a boolean");
  // Reading a field as Json accepts a value of whatever type, so field_or cannot refuse a list or
  // a number here; the is_object check after it does that.
  const Json headers = field_or<Json>(spec, "headers", Json::object(), "an object");
  if (!headers.is_object()) throw std::invalid_argument("Invalid script: \"headers\" must be an object");
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) throw std::invalid_argument("Invalid script: header values must be texts");
    reply.headers.emplace_back(name, value.get<std::string>());
  }
  return reply;
}

bool path_matches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

// Declares a body and sends none, or only its first half, then fails the
// write so that the server closes the connection.
void drop_connection(const ScriptedReply& reply, httplib::Response& res) {
  const bool during = reply.drop == ScriptedReply::Drop::during_body;
  // Padding a body of under two bytes makes its half at least one byte: an empty body becomes 16
  // spaces, of which 8 are sent. A 10-byte body sends 5.
  const std::string body = reply.body.size() >= 2 ? reply.body : reply.body + std::string(16, ' ');
  const std::size_t sent = during ? body.size() / 2 : 0;
  // The server calls the provider after this function has returned, so the body is captured by
  // value. The full size is declared, and returning false ends the transfer short of it.
  res.set_content_provider(body.size(), reply.content_type,
                           [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             if (offset < sent) sink.write(body.data() + offset, sent - offset);
                             return false;
                           });
}

}  // namespace

RouteScript parse_route_script(const Json& script) {
  if (!script.is_object()) throw std::invalid_argument("Invalid script: expected a JSON object");
  RouteScript route;
  route.method = field_or<std::string>(script, "method", "", "a text");
  route.path = field_or<std::string>(script, "path", "", "a text");
  if (route.path.empty()) throw std::invalid_argument("Invalid script: \"path\" is required");
  const Json replies = field_or<Json>(script, "replies", Json::array(), "an array");
  if (!replies.is_array() || replies.empty()) throw std::invalid_argument("Invalid script: \"replies\" must be a non-empty array");
  for (const Json& spec : replies) {
    const ScriptedReply reply = parse_reply(spec);
    const int times = field_or<int>(spec, "times", 1, "a number");
    if (times < 1 || times > kMostRepeats) throw std::invalid_argument("Invalid script: \"times\" must be 1 to 10000");
    // A repeated reply is stored as that many copies, so taking one is a plain pop with no counter
    // to keep. Replies with "times" 3 and 1 make a queue of four, in script order.
    route.replies.insert(route.replies.end(), static_cast<std::size_t>(times), reply);
  }
  return route;
}

// The first script that matches wins, so an earlier script for a route is used up before a later
// one is reached. An empty method matches all methods.
std::optional<ScriptedReply> take_scripted_reply(ServiceState& state, const std::string& method,
                                                 const std::string& path) {
  for (auto it = state.scripts.begin(); it != state.scripts.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    if (!path_matches(it->path, path)) continue;
    ScriptedReply reply = std::move(it->replies.front());
    it->replies.pop_front();
    // A script leaves the list with its last reply, which keeps front() above valid for those that
    // remain. The erase invalidates the iterator, so the loop must not go on after it.
    if (it->replies.empty()) state.scripts.erase(it);
    return reply;
  }
  return std::nullopt;
}

void play_scripted_reply(const ScriptedReply& reply, StateStore& store, httplib::Response& res) {
  if (reply.delay_ms > 0) store.wait(std::chrono::milliseconds(reply.delay_ms));
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  // A stall ends in a dropped connection whether or not "drop" is set; without "during_body" no
  // byte of the body is sent. Status and headers are set before this point so that dropped replies
  // carry them too.
  if (reply.stall) {
    store.wait(kLongestStall);
    drop_connection(reply, res);
    return;
  }
  if (reply.drop != ScriptedReply::Drop::none) {
    drop_connection(reply, res);
    return;
  }
  res.set_content(reply.body, reply.content_type);
}

}  // namespace sorvane::devservice
