// Presigned addresses for a whole video, a photo or a poster, and the
// registration of a customer's delivered photos.
#include "customer_json.h"
#include "routes.h"
#include "session_auth.h"
#include "storage_keys.h"

#include <algorithm>
#include <array>

namespace sorvane::devservice {
namespace {

// Matched exactly, so "JPG" in capitals is refused.
constexpr std::array<std::string_view, 5> kPhotoExtensions = {"jpg", "jpeg", "png", "heic", "heif"};
constexpr std::array<std::string_view, 2> kPosterVariants = {"poster", "email"};

// An empty upload id and part number 0 mark the grant as one for a whole object, as the storage
// PUT expects. The public address finds the object only after that PUT has recorded it.
Json object_grant(const RouteContext& ctx, const std::string& key) {
  return {{"upload_url", ctx.signer.presign(ctx.settings.http_base_url, StorageGrant{key, {}, 0})},
          {"public_url", public_object_url(ctx, key)}};
}

Reply video_upload_url(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  // For customer 42 the key is "videos/42/", a random name and ".mp4". The customer record is not
  // changed here; the client just learns where to upload.
  const std::string key = new_object_key("videos", customer->id, "mp4");
  Json payload = object_grant(ctx, key);
  payload["video_path"] = key;
  return {200, success_with(payload)};
}

Reply photo_upload_url(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  const auto body = json_object_body(req);
  // No usable body, no extension and an empty extension all mean "jpg"; any other value must be on
  // the list.
  std::string extension = body ? text_field(*body, "extension").value_or("jpg") : "jpg";
  if (extension.empty()) extension = "jpg";
  if (std::find(kPhotoExtensions.begin(), kPhotoExtensions.end(), extension) == kPhotoExtensions.end()) {
    return failure(422, "Unsupported photo type: " + extension);
  }
  const std::string key = new_object_key("photos", customer->id, extension);
  Json payload = object_grant(ctx, key);
  payload["key"] = key;
  return {200, success_with(payload)};
}

Reply thumbnail_upload_url(RouteContext& ctx, ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  const auto body = json_object_body(req);
  // Unlike a photo's extension, the variant has no default: when missing it becomes empty and is
  // refused with 422.
  const std::string variant = body ? text_field(*body, "variant").value_or("") : "";
  if (std::find(kPosterVariants.begin(), kPosterVariants.end(), variant) == kPosterVariants.end()) {
    return failure(422, "Unknown thumbnail variant: " + variant);
  }
  // The variant becomes part of the ending, so "email" gives a key that ends in ".email.jpg".
  const std::string key = new_object_key("thumbnails", customer->id, variant + ".jpg");
  Json payload = object_grant(ctx, key);
  payload["key"] = key;
  return {200, success_with(payload)};
}

Reply register_photos(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  const auto body = json_object_body(req);
  // Without a body this is null, which fails the list check below, so `body` is certain to be set
  // in the code after it.
  const Json urls = body ? body->value("photo_urls", Json()) : Json();
  // Every entry is checked before the first is added, so one bad entry leaves the customer's
  // photos untouched. An empty list passes and adds nothing.
  if (!urls.is_array() || !std::all_of(urls.begin(), urls.end(), [](const Json& u) { return u.is_string(); })) {
    return failure(422, "photo_urls must be a list of addresses");
  }
  // Addresses are appended without looking for duplicates, and the reply counts the total: 3 kept
  // and 2 sent give 5.
  for (const Json& url : urls) customer->photo_urls.push_back(url.get<std::string>());
  // A missing or non-boolean flag leaves the stored value as it is.
  if (body->contains("photos_purchased_upfront") && (*body)["photos_purchased_upfront"].is_boolean()) {
    customer->photos_purchased_upfront = (*body)["photos_purchased_upfront"].get<bool>();
  }
  return {200, success_with({{"photo_count", customer->photo_urls.size()}})};
}

}  // namespace

// The three address handlers need the context for its signer and settings, so they use the
// function-pointer overload of signed_in; register_photos needs only the state and the user.
void install_upload_routes(Router& router, RouteContext& ctx) {
  router.add("POST", "/api/customers/([^/]+)/video", signed_in(ctx, video_upload_url));
  router.add("POST", "/api/customers/([^/]+)/photo_upload_url", signed_in(ctx, photo_upload_url));
  router.add("POST", "/api/customers/([^/]+)/thumbnail_upload_url", signed_in(ctx, thumbnail_upload_url));
  router.add("POST", "/api/customers/([^/]+)/photos", signed_in(ctx, register_photos));
}

}  // namespace sorvane::devservice
