#pragma once
// Records the service keeps for the interface: server render jobs and edit
// sessions. The core neither reads nor keeps them; each command makes one
// request and hands the JSON on unchanged in both directions (object keys of
// a body the interface gives are written in byte order).
#include "api/api_connection.h"
#include "api/customers.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sorvane::api {

// A record passed through as a value, in the order its keys arrived.
using RecordJson = nlohmann::ordered_json;

// The `render_job` the service answers, or null when the reply has none.
CommandResult<RecordJson> create_render_job(const ApiConnection& api, const RecordJson& data,
                                            const std::optional<std::string>& auth_token);

// The service's render jobs, filtered by `status` (the service's own
// vocabulary) when given; an empty list when the reply has none.
CommandResult<RecordJson> list_render_jobs(const ApiConnection& api, const std::optional<std::string>& status,
                                           const std::optional<std::string>& auth_token);

CommandResult<RecordJson> update_render_job_status(const ApiConnection& api, const std::string& job_id,
                                                   const RecordJson& data,
                                                   const std::optional<std::string>& auth_token);

// Null once the service answered 2xx.
CommandResult<RecordJson> delete_render_job(const ApiConnection& api, const std::string& job_id,
                                            const std::optional<std::string>& auth_token);

// The `edit_session` the service answers; null when it is null or missing.
CommandResult<RecordJson> save_edit_session(const ApiConnection& api, const RecordJson& data,
                                            const std::optional<std::string>& auth_token);

// The customer's saved edit, or null when the service holds none.
CommandResult<RecordJson> load_edit_session(const ApiConnection& api, const std::string& customer_id,
                                            const std::optional<std::string>& auth_token);

CommandResult<RecordJson> list_edit_sessions(const ApiConnection& api,
                                             const std::optional<std::string>& auth_token);

CommandResult<RecordJson> delete_edit_session(const ApiConnection& api, const std::string& session_id,
                                              const std::optional<std::string>& auth_token);

}  // namespace sorvane::api
