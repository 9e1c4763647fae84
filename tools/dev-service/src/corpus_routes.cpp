// Detection-corpus candidates: created with an https upload address for the
// telemetry, completed once the telemetry is stored. Replies are plain
// objects, not the envelope.
#include "routes.h"
#include "session_auth.h"
#include "storage_keys.h"

#include <algorithm>

namespace sorvane::devservice {
namespace {

// Registers the candidate and answers with a presigned address for its own upload key. The
// telemetry goes to that address, not through this route.
Reply create_candidate(RouteContext& ctx, ServiceState& state, UserAccount&, const httplib::Request& req) {
  const auto body = json_object_body(req);
  if (!body) return {422, {{"error", "Candidate data must be a JSON object"}}};
  CorpusCandidate candidate{state.issue_id(), "", "awaiting_upload", *body};
  // The key is made from the id, so the id has to be issued first.
  candidate.upload_key = new_object_key("telemetry", candidate.id, "gpmf");
  state.corpus_candidates.push_back(candidate);
  return {201, {{"id", candidate.id},
                {"status", candidate.status},
                {"upload_url", ctx.signer.presign(ctx.settings.https_base_url, StorageGrant{candidate.upload_key, {}, 0})}}};
}

// An unknown id gives 404. Completing a candidate twice gives the same 200, because the current
// status is not checked.
Reply complete_candidate(ServiceState& state, UserAccount&, const httplib::Request& req) {
  auto it = std::find_if(state.corpus_candidates.begin(), state.corpus_candidates.end(),
                         [&](const CorpusCandidate& c) { return c.id == req.matches[1]; });
  if (it == state.corpus_candidates.end()) return {404, {{"error", "Corpus candidate not found"}}};
  // The stored object decides, not the status field: until something lies under the upload key,
  // the reply is 409 and the status stays unchanged.
  if (!state.objects.contains(it->upload_key)) return {409, {{"error", "Telemetry has not been uploaded"}}};
  it->status = "complete";
  return {200, {{"id", it->id}, {"status", it->status}}};
}

}  // namespace

void install_corpus_routes(Router& router, RouteContext& ctx) {
  router.add("POST", "/api/corpus_candidates", signed_in(ctx, create_candidate));
  // The group captures the id: for /api/corpus_candidates/1001/complete, matches[1] is "1001".
  router.add("POST", "/api/corpus_candidates/(.+)/complete", signed_in(ctx, complete_candidate));
}

}  // namespace sorvane::devservice
