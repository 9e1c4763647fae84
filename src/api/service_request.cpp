#include "api/service_request.h"

#include "api/address_policy.h"
#include "api/transfer_failure.h"

#include <curl/curl.h>

#include <memory>

namespace sorvane::api {
namespace {

// A reply larger than this is not read to its end: no answer of the service
// comes near it, and the whole body is held in memory.
constexpr std::size_t kLargestReplyBody = 64 * 1024 * 1024;

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct Receiver {
  std::string body;
  bool too_large = false;
};

std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& receiver = *static_cast<Receiver*>(user);
  const std::size_t bytes = size * count;
  if (receiver.body.size() + bytes > kLargestReplyBody) {
    receiver.too_large = true;
    return 0;  // ends the transfer
  }
  receiver.body.append(data, bytes);
  return bytes;
}

bool is_header_safe(const std::string& text) {
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

ServiceRequest::ServiceRequest(shell::HttpClient client, std::string method, std::string url)
    : client_(std::move(client)), method_(std::move(method)), url_(std::move(url)) {}

ServiceRequest& ServiceRequest::json_body(std::string json) & {
  body_ = std::move(json);
  headers_.push_back("Content-Type: application/json");
  return *this;
}

ServiceRequest&& ServiceRequest::json_body(std::string json) && { return std::move(json_body(std::move(json))); }

ServiceRequest with_auth(ServiceRequest request, const std::optional<std::string>& token) {
  if (!token || token->empty()) return request;
  if (!is_header_safe(*token)) {
    request.refusal_ = "the sign-in token holds a control character and cannot be sent";
    return request;
  }
  request.headers_.push_back("Authorization: Bearer " + *token);
  return request;
}

common::Expected<HttpReply, TransportFailure> ServiceRequest::send() const {
  if (refusal_) return common::unexpected(TransportFailure{"network error: request not sent: " + *refusal_});
  if (auto refusal = address_refusal(url_)) {
    return common::unexpected(TransportFailure{"network error: request not sent: " + *refusal});
  }

  HeaderList headers(nullptr, &curl_slist_free_all);
  // An empty "Expect:" keeps curl from waiting for a 100-continue.
  for (const std::string& header : headers_) {
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  }
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  if (!headers) return common::unexpected(TransportFailure{"network error: out of memory for headers"});

  shell::HttpClient::Request request = client_.request(url_);
  CURL* handle = request.handle();
  Receiver receiver;
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiver);
  // Certificates are always checked, and credentials never follow a
  // redirect to another host (both are curl's defaults, stated here so no
  // later change of the shared client can loosen them for the service).
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
  if (method_ == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else {
    // A POST without a body still says Content-Length: 0.
    if (body_ || method_ == "POST") {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body_ ? body_->c_str() : "");
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_ ? body_->size() : 0));
    }
    if (method_ != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }

  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK && status == 0) {
    return common::unexpected(TransportFailure{describe_transfer_failure(code, detail)});
  }

  HttpReply reply;
  reply.status = status;
  reply.body = std::move(receiver.body);
  char* content_type = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr) {
    reply.content_type = content_type;
  }
  if (receiver.too_large) {
    reply.body_failure = "network error: the reply body is larger than 64 MiB";
  } else if (code != CURLE_OK) {
    reply.body_failure = describe_transfer_failure(code, detail);
  }
  return reply;
}

}  // namespace sorvane::api
