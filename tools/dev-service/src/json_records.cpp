/*
 * Finds, removes and updates records kept as loose JSON in a vector. A record matches only when
 * both id and dropzone agree, so one from another dropzone looks just like an absent one.
 */
#include "json_records.h"

#include "http_reply.h"

#include <algorithm>
#include <array>

namespace sorvane::devservice {
namespace {

bool is_match(const Json& record, const std::string& id, const std::string& dropzone_id) {
  return record.value("id", "") == id && record.value("dropzone_id", "") == dropzone_id;
}

}  // namespace

Json* find_json_record(std::vector<Json>& records, const std::string& id, const std::string& dropzone_id) {
  auto it = std::find_if(records.begin(), records.end(), [&](const Json& r) { return is_match(r, id, dropzone_id); });
  // The pointer leads into the vector and is good only until records are added or removed.
  return it == records.end() ? nullptr : &*it;
}

bool erase_json_record(std::vector<Json>& records, const std::string& id, const std::string& dropzone_id) {
  const auto before = records.size();
  std::erase_if(records, [&](const Json& r) { return is_match(r, id, dropzone_id); });
  return records.size() != before;
}

void merge_client_fields(Json& record, const Json& fields) {
  static constexpr std::array<std::string_view, 4> kServiceKeys = {"id", "dropzone_id", "created_at", "updated_at"};
  for (const auto& [key, value] : fields.items()) {
    if (std::find(kServiceKeys.begin(), kServiceKeys.end(), key) == kServiceKeys.end()) record[key] = value;
  }
  // Stamped after the copy; a caller's own "updated_at" has been skipped by the loop.
  record["updated_at"] = utc_now_rfc3339();
}

}  // namespace sorvane::devservice
