// Server render jobs: create, list, update and delete, passed through.
#include "api/record_forwarding.h"
#include "api/service_records.h"
#include "api/url_encoding.h"

namespace sorvane::api {

// The answer is the reply's `render_job` member, or null when a success envelope lacks it.
CommandResult<RecordJson> create_render_job(const ApiConnection& api, const RecordJson& data,
                                            const std::optional<std::string>& auth_token) {
  return forward(with_auth(api.request("POST", "/api/render_jobs").json_body(forwarded_body(data)), auth_token),
                 {"render_job", PayloadForm::kValue, "Failed to create render job"});
}

// No filter and an empty filter are different requests: nullopt asks for /api/render_jobs with no
// query, while a given status is percent-encoded so that characters such as & stay inside its
// value.
CommandResult<RecordJson> list_render_jobs(const ApiConnection& api, const std::optional<std::string>& status,
                                           const std::optional<std::string>& auth_token) {
  // An empty filter still asks with "?status=": the service decides what it means.
  const std::string query = status ? "?status=" + percent_encode(*status) : std::string();
  return forward(with_auth(api.request("GET", "/api/render_jobs" + query), auth_token),
                 {"render_jobs", PayloadForm::kList, "Failed to list render jobs"});
}

CommandResult<RecordJson> update_render_job_status(const ApiConnection& api, const std::string& job_id,
                                                   const RecordJson& data,
                                                   const std::optional<std::string>& auth_token) {
  // The id becomes part of the URL path, so it goes through id_segment first; a refused id returns
  // here and no request is sent.
  auto segment = id_segment(job_id, "job id");
  if (!segment) return common::unexpected(std::move(segment).error());
  return forward(
      with_auth(api.request("PATCH", "/api/render_jobs/" + *segment + "/status").json_body(forwarded_body(data)),
                auth_token),
      {"render_job", PayloadForm::kValue, "Failed to update render job"});
}

// Unlike the other commands here, the outcome rests on the HTTP status: a 2xx answers null, and
// another status gives the fixed text below, even when the service's body explains the refusal.
CommandResult<RecordJson> delete_render_job(const ApiConnection& api, const std::string& job_id,
                                            const std::optional<std::string>& auth_token) {
  auto segment = id_segment(job_id, "job id");
  if (!segment) return common::unexpected(std::move(segment).error());
  return forward_delete(with_auth(api.request("DELETE", "/api/render_jobs/" + *segment), auth_token),
                        "Failed to delete render job");
}

}  // namespace sorvane::api
