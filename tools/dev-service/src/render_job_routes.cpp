// Render jobs the application records on the service as renders are queued.
#include "json_records.h"
#include "routes.h"
#include "session_auth.h"

namespace sorvane::devservice {
namespace {

Reply job_reply(const Json& job, int status = 200) { return {status, success_with({{"render_job", job}})}; }

Reply create_job(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  const auto body = json_object_body(req);
  if (!body) return failure(422, "Render job data must be a JSON object");
  const std::string now = utc_now_rfc3339();
  // These defaults are set before the merge, so the caller may replace "status" but not the id,
  // dropzone or times.
  Json job = {{"id", state.issue_id()}, {"dropzone_id", user.dropzone_id}, {"status", "queued"},
              {"created_at", now}, {"updated_at", now}};
  merge_client_fields(job, *body);
  state.render_jobs.push_back(job);
  return job_reply(job, 201);
}

Reply list_jobs(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  Json jobs = Json::array();
  for (const Json& job : state.render_jobs) {
    if (job.value("dropzone_id", "") != user.dropzone_id) continue;
    // The comparison is between JSON values because create_job stores whatever type the caller
    // sent as "status". A job with the number 5 does not match ?status=5, which is the text "5",
    // and a job without a status reads as null and matches no filter.
    if (req.has_param("status") && job.value("status", Json()) != Json(req.get_param_value("status"))) continue;
    jobs.push_back(job);
  }
  return {200, success_with({{"render_jobs", jobs}})};
}

Reply update_status(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  // The pointer leads into state.render_jobs, so nothing may add or remove jobs before the last
  // use below.
  Json* job = find_json_record(state.render_jobs, req.matches[1], user.dropzone_id);
  if (!job) return failure(404, "Render job not found");
  const auto body = json_object_body(req);
  if (!body) return failure(422, "Render job data must be a JSON object");
  const auto status = text_field(*body, "status");
  // Trimming serves only this check: " done " is accepted and stored with its spaces. The merge
  // then copies the other keys of the body as well, not just the status.
  if (!status || trimmed(*status).empty()) return failure(422, "Status can't be blank");
  merge_client_fields(*job, *body);
  return job_reply(*job);
}

}  // namespace

void install_render_job_routes(Router& router, RouteContext& ctx) {
  router.add("POST", "/api/render_jobs", signed_in(ctx, create_job));
  router.add("GET", "/api/render_jobs", signed_in(ctx, list_jobs));
  // The bracketed group is the job id the handler reads as req.matches[1]; it stops at a slash, so
  // the id is a single path segment.
  router.add("PATCH", "/api/render_jobs/([^/]+)/status", signed_in(ctx, update_status));
  router.add("DELETE", "/api/render_jobs/([^/]+)",
             signed_in(ctx, [](ServiceState& state, UserAccount& user, const httplib::Request& req) {
               if (!erase_json_record(state.render_jobs, req.matches[1], user.dropzone_id)) {
                 return failure(404, "Render job not found");
               }
               // The type is spelled out because the lambda's return type is deduced, which a bare
               // brace list does not allow.
               return Reply{204, nullptr};
             }));
}

}  // namespace sorvane::devservice
