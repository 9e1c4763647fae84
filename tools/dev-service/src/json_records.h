#pragma once
// Records the service keeps as the application sent them (render jobs, edit
// sessions), with the service's own keys added: id, dropzone and times.
#include "dev_service/service_state.h"

#include <string>
#include <vector>

namespace sorvane::devservice {

// The record of `id` in `dropzone_id`, or nullptr.
Json* find_json_record(std::vector<Json>& records, const std::string& id, const std::string& dropzone_id);
// Removes it; false when there is none.
bool erase_json_record(std::vector<Json>& records, const std::string& id, const std::string& dropzone_id);
// Copies the caller's keys over `record`, leaving the service's own keys alone.
void merge_client_fields(Json& record, const Json& fields);

}  // namespace sorvane::devservice
