/*
 * Finds the opening once an exit is known. One scan fills two candidate lists, visible openings
 * and the camera flyer's own deployment, and choose_opening picks from them. A visible opening
 * sets the deploy time directly; otherwise the time is inferred from the deployment, and with
 * neither the function leaves the result's opening times alone.
 */
#include "common/log.h"
#include "analysis/detail_text.h"
#include "analysis/detection_roads.h"
#include "analysis/opening_candidates.h"

namespace sorvane::analysis {

namespace {
// Without a visible opening, the customer's canopy is placed this long
// before the camera flyer's own opening.
constexpr double kCustomerOpensBeforeCamera = 7.8;
}  // namespace

void detect_opening_after_exit(const DetectionContext& context, double exit_time,
                               DetectionResult& result) {
  auto& diagnostics = result.diagnostics;
  scan_opening_candidates(context.windows, exit_time, diagnostics.open_candidates,
                          diagnostics.camera_deploy_candidates);
  const OpeningChoice choice =
      choose_opening(diagnostics.open_candidates, diagnostics.camera_deploy_candidates, exit_time);

  std::optional<double> camera_opening;
  if (choice.deployment) {
    camera_opening = refine_on_raw_samples(context.accel, context.t0, choice.deployment->time) + 0.5;
  }
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  if (choice.opening) {
    const auto& opening = *choice.opening;
    result.deploy_time = opening.time;
    result.suggested_trim_out = opening.time + 3.0;
    // A score of 2.4 gives 0.6, and from 4 up the value stays at 1.0.
    result.deploy_confidence = clamp_to(opening.score * 0.25, 0.45, 1.0);
    result.camera_opening_time = camera_opening;
    log->info("OPEN {} — visible/customer candidate at {}s, score {}; trim_out {}s ({})", context.name,
              fixed1(opening.time), fixed2(opening.score), fixed1(*result.suggested_trim_out),
              opening.details);
  } else if (choice.deployment) {
    const auto& deployment = *choice.deployment;
    // The inferred opening is at least 10 s after the exit. With an exit at 30, a camera opening
    // at 70 gives 62.2, while one at 42 gives 40 rather than 34.2.
    const double customer_open = std::max(*camera_opening - kCustomerOpensBeforeCamera, exit_time + 10.0);
    result.deploy_time = customer_open;
    // Keeps the trim at least 1 s after the inferred opening: the same two cases give 67.5 and 41.
    result.suggested_trim_out = std::max(*camera_opening - 2.5, customer_open + 1.0);
    result.deploy_confidence = clamp_to(deployment.score / 5.0, 0.5, 0.92);
    result.camera_opening_time = camera_opening;
    log->info("DEPLOY {} — camera-flyer deployment candidate at {}s, inferred customer open {}s, "
              "trim_out {}s ({})",
              context.name, fixed1(deployment.time), fixed1(customer_open),
              fixed1(*result.suggested_trim_out), deployment.details);
  }
}

}  // namespace sorvane::analysis
