/*
 * Gives each test its own running service with a signed-in demo operator, and the helpers that
 * send requests to it. All helpers turn the HTTP result into an Answer; a failed connection is
 * returned as an untouched Answer instead of stopping the test, so tests can check for it.
 */
#include "service_fixture.h"

namespace sorvane::devservice::testing {

void ServiceTest::SetUp() {
  service.start();
  token = service.sign_in_demo_operator();
}

Answer ServiceTest::call(const std::string& method, const std::string& target, const std::optional<Json>& body,
                         const std::string& bearer, const httplib::Headers& extra) {
  std::string path = target;
  // Links handed out by the service are full URLs; removing the base lets a test pass either a
  // link or a bare path.
  if (path.rfind(service.base_url(), 0) == 0) path = path.substr(service.base_url().size());
  httplib::Client client(service.base_url());
  // Generous: the first music listing makes the demo tracks with ffmpeg,
  // which a loaded machine slows down.
  client.set_read_timeout(60, 0);
  httplib::Headers headers = extra;
  if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
  const std::string payload = body ? body->dump() : "";
  // Stays an error for a method not listed below, which then looks like a failed connection.
  httplib::Result result{nullptr, httplib::Error::Unknown};
  if (method == "GET") result = client.Get(path, headers);
  if (method == "POST") result = client.Post(path, headers, payload, "application/json");
  if (method == "PATCH") result = client.Patch(path, headers, payload, "application/json");
  if (method == "PUT") result = client.Put(path, headers, payload, "application/octet-stream");
  if (method == "DELETE") result = client.Delete(path, headers);
  if (method == "OPTIONS") result = client.Options(path, headers);
  Answer answer;
  if (!result) return answer;
  answer.status = result->status;
  answer.raw = result->body;
  answer.headers = result->headers;
  // Parsing without exceptions lets HTML or an empty body through: json becomes null and raw keeps
  // the text.
  answer.json = Json::parse(result->body, nullptr, false);
  if (answer.json.is_discarded()) answer.json = nullptr;
  return answer;
}

Answer ServiceTest::put_bytes(const std::string& url, const std::string& bytes) {
  Answer answer;
  httplib::Client client(service.base_url());
  // Sends the bytes as they are, without JSON encoding or a token. The URL must begin with the
  // service's base URL, as that many characters are cut off unchecked.
  auto result = client.Put(url.substr(service.base_url().size()), bytes, "application/octet-stream");
  if (!result) return answer;
  answer.status = result->status;
  answer.raw = result->body;
  answer.headers = result->headers;
  return answer;
}

Answer ServiceTest::control(const std::string& method, const std::string& path, const std::optional<Json>& body) {
  return call(method, path, body, "", {{"X-Control-Secret", service.control_secret()}});
}

}  // namespace sorvane::devservice::testing
