// Multipart video uploads: initiate, presign part addresses, complete (the
// parts are joined in storage) and abort.
#include "crypto.h"
#include "customer_json.h"
#include "routes.h"
#include "session_auth.h"
#include "storage_keys.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <variant>

namespace sorvane::devservice {
namespace {

// Storage refuses parts other than the last below this size.
constexpr std::uint64_t kSmallestPart = 5 * 1024 * 1024;
constexpr int kHighestPartNumber = 10000;

struct UploadRef {
  std::string upload_id;
  std::string key;
};

// Both keys must be present as texts; an empty text passes here and is left to the lookup.
std::optional<UploadRef> upload_ref(const Json& body) {
  auto upload_id = text_field(body, "upload_id");
  auto key = text_field(body, "key");
  if (!upload_id || !key) return std::nullopt;
  return UploadRef{*upload_id, *key};
}

// The open upload the request names, for this customer of the caller's dropzone.
MultipartUpload* named_upload(ServiceState& state, const UserAccount& user, const httplib::Request& req,
                              const Json& body) {
  const CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  const auto ref = upload_ref(body);
  if (!customer || !ref) return nullptr;
  auto it = state.multipart_uploads.find(ref->upload_id);
  // The id alone is not enough: the key and the customer must match the stored upload as well, so
  // an id used under another customer's address finds nothing.
  if (it == state.multipart_uploads.end() || it->second.key != ref->key || it->second.customer_id != customer->id) {
    return nullptr;
  }
  return &it->second;
}

// The same answer serves an unreadable body, an unknown id, a wrong key and another dropzone's
// customer, so the caller cannot tell which it was.
Reply no_such_upload() { return failure(404, "Multipart upload not found"); }

Reply initiate(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  // The last member, the received parts, starts empty; checked_parts later looks up each listed
  // part there.
  MultipartUpload upload{random_hex(16), new_object_key("videos", customer->id, "mp4"), customer->id,
                         utc_now_rfc3339(), {}};
  state.multipart_uploads[upload.upload_id] = upload;
  return {200, success_with({{"upload_id", upload.upload_id},
                             {"key", upload.key},
                             {"public_url", public_object_url(ctx, upload.key)}})};
}

Reply presign_parts(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  const auto body = json_object_body(req);
  MultipartUpload* upload = body ? named_upload(state, user, req, *body) : nullptr;
  if (!upload) return no_such_upload();
  // A missing key reads as null, which fails the list check below along with every other type.
  const Json numbers = body->value("part_numbers", Json());
  if (!numbers.is_array() || numbers.empty()) return failure(422, "part_numbers must be a non-empty list");
  Json urls = Json::object();
  for (const Json& number : numbers) {
    if (!number.is_number_integer() || number.get<int>() < 1 || number.get<int>() > kHighestPartNumber) {
      return failure(422, "Part numbers must be whole numbers from 1 to 10000");
    }
    const int part = number.get<int>();
    // Addresses are keyed by part number as text, so a repeated number gives one entry: [1, 2, 2]
    // answers with "1" and "2". One bad number refuses the whole request, whatever was signed
    // before it.
    urls[std::to_string(part)] = ctx.signer.presign(ctx.settings.http_base_url, {upload->key, upload->upload_id, part});
  }
  return {200, success_with({{"presigned_urls", urls}})};
}

// Checks the listed parts against what storage received; on success the part
// numbers in order.
std::variant<Reply, std::vector<int>> checked_parts(const MultipartUpload& upload, const Json& parts) {
  if (!parts.is_array() || parts.empty()) return failure(400, "parts must be a non-empty list");
  std::vector<int> numbers;
  for (const Json& part : parts) {
    // The null default makes a missing part_number fail the same test as a text or a fraction.
    // Only after this test is it right to index the constant object by that key.
    if (!part.is_object() || !part.value("part_number", Json()).is_number_integer()) {
      return failure(400, "Each part needs a part_number and an etag");
    }
    const int number = part["part_number"].get<int>();
    // Strictly ascending order also rules out duplicates: 1, 2, 2 stops at the second 2. Gaps are
    // allowed, so 1, 3, 7 passes.
    if (!numbers.empty() && number <= numbers.back()) return failure(400, "Parts must be listed in ascending order");
    std::string etag = part.value("etag", "");
    // Quotes are stripped from the caller's value only, so the comparison expects the stored ETag
    // to be without them.
    std::erase(etag, '"');
    const auto received = upload.parts.find(number);
    if (received == upload.parts.end() || received->second.etag != etag) {
      return failure(400, "Part " + std::to_string(number) + " was not uploaded or its ETag does not match");
    }
    numbers.push_back(number);
  }
  // The last listed part may be of any size, so a single-part upload is not checked at all. With
  // parts 1, 2 and 3, the first two must each hold at least 5242880 bytes. This waits until the
  // whole list is read, since only then is the last part known.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (upload.parts.at(numbers[i]).size < kSmallestPart) {
      return failure(400, "Part " + std::to_string(numbers[i]) + " is smaller than the minimum allowed size");
    }
  }
  return numbers;
}

// Joining the parts is file work, done outside the state lock: the upload is
// taken out of the open uploads first, so no second complete can race it.
void complete(RouteContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // Filled only when every check has passed, so an empty value after the locked step means the
  // request was refused.
  std::optional<MultipartUpload> taken;
  std::vector<int> numbers;
  // Sign-in, lookup, part checks and removal share one locked step, so the upload cannot change
  // between being checked and being taken.
  const Reply refused = ctx.store.with([&](ServiceState& state) -> Reply {
    UserAccount* user = user_for_request(state, req);
    if (!user) return unauthorized();
    const auto body = json_object_body(req);
    MultipartUpload* upload = body ? named_upload(state, *user, req, *body) : nullptr;
    if (!upload) return no_such_upload();
    auto checked = checked_parts(*upload, body->value("parts", Json()));
    if (auto* reply = std::get_if<Reply>(&checked)) return *reply;
    numbers = std::get<std::vector<int>>(checked);
    // The copy must come before the erase, which destroys the entry that `upload` points to. The
    // default Reply returned afterwards is never sent, because `taken` is now set.
    taken = *upload;
    state.multipart_uploads.erase(upload->upload_id);
    return {};
  });
  if (!taken) return send(res, refused);
  std::uint64_t size = 0;
  try {
    size = ctx.objects.assemble(taken->upload_id, numbers, taken->key);
  } catch (const std::exception& error) {
    spdlog::error("Failed to complete multipart upload {}: {}", taken->key, error.what());
    // The upload is opened again under its old id so that the client can retry. assemble drops the
    // parts only after its last step that can throw, so a failed join has not discarded them.
    ctx.store.with([&](ServiceState& state) { state.multipart_uploads[taken->upload_id] = *taken; });
    return send(res, failure(500, "We encountered an internal error. Please try again."));
  }
  std::string etags;
  // The object's ETag is the digest of the part ETags joined as text in list order, then a dash
  // and the part count, so two parts give a value ending in "-2".
  for (const int number : numbers) etags += taken->parts.at(number).etag;
  // The object is recorded only once its file is in place, so a failed join leaves no record of
  // it. This is a second, separate locked step, as joining ran without the lock.
  ctx.store.with([&](ServiceState& state) {
    state.objects[taken->key] = {taken->key, md5_hex(etags) + "-" + std::to_string(numbers.size()), "video/mp4",
                                 size, utc_now_rfc3339()};
  });
  send(res, {200, success_with({{"public_url", public_object_url(ctx, taken->key)}, {"video_path", taken->key}})});
}

Reply abort_upload(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  const auto body = json_object_body(req);
  MultipartUpload* upload = body ? named_upload(state, user, req, *body) : nullptr;
  if (!upload) return no_such_upload();
  // The parts go first and the entry last, since both calls read the upload id from the entry.
  ctx.objects.discard_parts(upload->upload_id);
  state.multipart_uploads.erase(upload->upload_id);
  return {200, success_with()};
}

}  // namespace

void install_multipart_routes(Router& router, RouteContext& ctx) {
  const std::string base = "/api/customers/([^/]+)/multipart/";
  router.add("POST", base + "initiate", signed_in(ctx, initiate));
  router.add("POST", base + "presign_parts", signed_in(ctx, presign_parts));
  // Registered without signed_in because complete checks the user itself and takes the state lock
  // in separate steps around the file work. The handler keeps a reference to `ctx`, which must
  // outlive the router.
  router.add("POST", base + "complete", [&ctx](const httplib::Request& req, httplib::Response& res) { complete(ctx, req, res); });
  router.add("POST", base + "abort", signed_in(ctx, abort_upload));
}

}  // namespace sorvane::devservice
