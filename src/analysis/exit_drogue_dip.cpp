/*
 * Finds an exit that shows only as a shallow dip below a steady prior level. The window must be
 * the first to fall to a threshold derived from that level. The windows that follow must then
 * confirm the dip, by staying low or by partly doing so with an impulse, spike or low samples as
 * support. A dip that passes is scored and timed at the crossing window.
 */
#include <fmt/format.h>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"
#include "analysis/exit_families.h"

namespace sorvane::analysis {

std::optional<DetectionCandidate> drogue_dip_exit(const ExitScanContext& scan, std::size_t i,
                                                  const PriorLevel& prior) {
  const Windows w = scan.windows;
  if (!(prior.acc_avg >= 9.3)) return std::nullopt;
  // A prior level of 9.8 gives a threshold of 7.8; one of 12.0 is held to 9.5 instead of 10.0.
  const double thresh = std::min(prior.acc_avg - 2.0, 9.5);
  if (!(w[i].acc_avg <= thresh && w[i - 1].acc_avg > thresh)) return std::nullopt;

  const Windows r8 = following(w, i, 8);
  const double t = w[i].t;
  const std::size_t below = count_where(r8, [&](const SensorWindow& x) { return x.acc_avg <= thresh; });
  const bool subg3 = count_where(r8, [](const SensorWindow& x) { return x.acc_min <= 2.0; }) > 2;
  // These windows lie above the threshold, so none is also counted in below and the two counts can
  // be added.
  const std::size_t min_q = count_where(r8, [&](const SensorWindow& x) {
    return x.acc_avg > thresh && x.acc_min <= 2.5 && x.gyro_avg >= 1.2;
  });
  const bool impulse_after =
      any_where(windows_between(w, t, Edge::kOpen, t + 20.0, Edge::kClosed),
                [](const SensorWindow& x) { return x.acc_avg >= 15.0 && x.gyro_max >= 8.0; });
  const bool spike = any_where(windows_between(w, t - 3.0, Edge::kClosed, t + 20.0, Edge::kClosed),
                               [](const SensorWindow& x) { return x.acc_max >= 35.0; });

  const bool goes_on = below > 4 || (below > 3 && (subg3 || impulse_after)) ||
                       (spike && min_q + below > 4 && prior.gyro_avg <= 1.2);
  if (!goes_on) return std::nullopt;

  const double dip_avg = mean_of(r8, &SensorWindow::acc_avg);
  const double dip_min = min_of(r8, &SensorWindow::acc_avg);
  const double gyro = mean_of(r8, &SensorWindow::gyro_avg);
  if (!(dip_min <= 8.5 && gyro >= 0.5)) return std::nullopt;

  // With prior 9.8, dip_avg 7.4, dip_min 7.0 and six windows below, this is 0.8 + 2.2 + 0.6 + 0.5
  // = 4.1.
  const double raw = clamp_to((prior.acc_avg - dip_avg) / 3.0, 0.0, 1.2) + 2.2 +
                     std::min(static_cast<double>(below) / 10.0, 0.6) +
                     clamp_to((9.0 - dip_min) * 0.25, 0.0, 0.6);
  // Four or fewer low windows are weaker evidence, so extra depth cannot lift them above 3.4.
  const double total = below > 4 ? raw : std::min(raw, 3.4);
  const char* arm = below > 4 ? "A" : (below > 3 && (subg3 || impulse_after)) ? "B" : "C";

  return DetectionCandidate{
      std::string(labels::kExitDrogueDip),
      fmt::format("state=drogue_dip, arm={} below={}/8 min_q={} subg3={} impulse_after={} "
                  "dip_avg={} dip_min={} prior_avg={} prior_gyro={} thresh={} gyro={}, total={}",
                  arm, below, min_q, common::format_bool(subg3), common::format_bool(impulse_after),
                  fixed1(dip_avg), fixed1(dip_min), fixed1(prior.acc_avg), fixed2(prior.gyro_avg),
                  fixed1(thresh), fixed2(gyro), fixed2(total)),
      t, total};
}

}  // namespace sorvane::analysis
