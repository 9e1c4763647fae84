#pragma once
// Everything the development service knows: accounts, the day's customers,
// the records the application keeps on the service, stored objects, and the
// test controls (scripted replies and the log of requests received). One
// object, always reached under the service's one lock.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::devservice {

using Json = nlohmann::ordered_json;

struct PasswordDigest {
  std::string salt_hex;
  std::string hash_hex;
};

struct Dropzone {
  std::string id;
  std::string name;
  std::string invite_code;
  // The dropzone object of the user record: name, branding addresses and the
  // settings the editor reads.
  Json settings;
};

struct UserAccount {
  std::string id;
  std::string name;
  std::string email;
  std::string role;
  std::string dropzone_id;
  PasswordDigest password;
};

struct CustomerRecord {
  std::string id;
  std::string name;
  std::string email;
  std::string phone;
  std::string jump_date;  // year-month-day, local calendar
  std::string jump_time;
  std::string qr_code;
  std::string video_status = "pending";
  std::string video_url;
  std::string social_video_url;
  std::string thumbnail_url;
  std::string email_thumbnail_url;
  std::string delivery_state;
  std::string dropzone_id;
  std::vector<std::string> photo_urls;
  std::optional<bool> photos_purchased_upfront;
};

struct StoredObject {
  std::string key;
  std::string etag;  // without quotes
  std::string content_type;
  std::uint64_t size = 0;
  std::string stored_at;
};

struct UploadedPart {
  std::string etag;  // without quotes
  std::uint64_t size = 0;
};

struct MultipartUpload {
  std::string upload_id;
  std::string key;
  std::string customer_id;
  std::string created_at;
  std::map<int, UploadedPart> parts;
};

struct CorpusCandidate {
  std::string id;
  std::string upload_key;
  std::string status;  // "awaiting_upload", "uploaded", "complete"
  Json data;
};

// One scripted answer that replaces the real handling of a request.
struct ScriptedReply {
  enum class Drop { none, before_body, during_body };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string content_type = "application/json";
  int delay_ms = 0;
  bool stall = false;  // never answer; released by reset or stop
  Drop drop = Drop::none;
  bool pass = false;  // the route answers as usual; lets a script reach the Nth request
};

// Replies queued for the requests whose method and path match, used up in
// order; afterwards the route answers normally again.
struct RouteScript {
  std::string method;  // empty: any method
  std::string path;    // exact path, or a prefix when it ends in '*'
  std::deque<ScriptedReply> replies;
};

struct ServiceState {
  std::vector<Dropzone> dropzones;
  std::vector<UserAccount> users;
  std::map<std::string, std::string> sessions;  // bearer token -> user id
  std::vector<CustomerRecord> customers;
  std::vector<Json> render_jobs;
  std::vector<Json> edit_sessions;
  std::vector<Json> support_reports;
  std::vector<Json> deliveries;  // the customer e-mails the service enqueued
  std::map<std::string, StoredObject> objects;
  std::map<std::string, MultipartUpload> multipart_uploads;
  std::vector<CorpusCandidate> corpus_candidates;
  std::vector<RouteScript> scripts;
  std::vector<Json> requests;  // oldest first
  std::uint64_t next_id = 1001;

  // A new record id, as text ("1001", "1002", ...).
  std::string issue_id();
  CustomerRecord* find_customer(const std::string& id);
  UserAccount* find_user_by_email(const std::string& email);
  UserAccount* find_user(const std::string& id);
  Dropzone* find_dropzone(const std::string& id);
};

}  // namespace sorvane::devservice
