/*
 * Scores a drop in acceleration as an exit by combining it with gyroscope and orientation
 * evidence. The level before the window is averaged first, and the same result also feeds the
 * drogue-dip family. A gate on the six-window stretch then decides whether there is a candidate at
 * all; the score only ranks those that pass. The depth of the valley picks the label, which in
 * turn decides how high a score the later choice demands.
 */
#include <fmt/format.h>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"
#include "analysis/exit_families.h"

namespace sorvane::analysis {

namespace {
// Below this gyroscope peak and mean the camera counts as calm, and the
// transition must then show in the orientation too.
constexpr double kCalmGyroPeak = 1.8;
constexpr double kCalmGyroMean = 0.9;
}  // namespace

PriorLevel prior_level(Windows windows, std::size_t i) {
  // W[i] itself is left out so the drop cannot pull down its own reference: i = 20 averages
  // windows 12 to 19, and i = 3 averages windows 0 to 2.
  const std::size_t first = i >= 8 ? i - 8 : 0;
  const Windows prior = windows.subspan(first, i - first);
  return {mean_of(prior, &SensorWindow::acc_avg), mean_of(prior, &SensorWindow::gyro_avg)};
}

std::optional<DetectionCandidate> sensor_transition_exit(const ExitScanContext& scan, std::size_t i,
                                                         const PriorLevel& prior) {
  const Windows w = scan.windows;
  const Windows r6 = following(w, i, 6);
  const std::size_t relaxed_run = scan.run_at_most_7_5[i];
  // Requiring the previous window above 7.5 ties the candidate to the start of a drop, so later
  // windows of the same low run do not produce it again.
  const bool prev_high = w[i - 1].acc_avg > 7.5;
  const std::size_t low7 = count_where(r6, [](const SensorWindow& x) { return x.acc_avg <= 7.0; });
  const std::size_t low75 = count_where(r6, [](const SensorWindow& x) { return x.acc_avg <= 7.5; });
  // The stretch can be shorter than three windows near the end of the recording, and first() must
  // not be asked for more than it holds.
  const double early = mean_of(r6.first(std::min<std::size_t>(3, r6.size())), &SensorWindow::acc_avg);
  const double valley_avg = min_of(r6, &SensorWindow::acc_avg);
  const double valley_min = min_of(r6, &SensorWindow::acc_min);
  const double gyro_peak = max_of(r6, &SensorWindow::gyro_max);
  const double gyro_mean = mean_of(r6, &SensorWindow::gyro_avg);
  const double orient = max_of(r6, &SensorWindow::orient_delta);

  // The dip needs two windows in support, or a single one deep enough in both its average and its
  // lowest sample.
  const bool dip_ok = relaxed_run > 1 || low7 > 1 || (valley_avg <= 5.0 && valley_min <= 3.0);
  // Both readings must be low to count as calm; a single gyroscope peak of 1.8 already lifts the
  // orientation requirement.
  const bool calm_camera = gyro_peak < kCalmGyroPeak && gyro_mean < kCalmGyroMean;
  const bool holds = w[i].t >= scan.search_start && prev_high && valley_min <= 3.0 && dip_ok &&
                     (!calm_camera || orient >= 0.45);
  if (!holds) return std::nullopt;

  // The candidate's time can differ from W[i]: averages of 7.3 then 6.8 in the stretch give the
  // time of the second, since 7.0 is tried before 7.5.
  double transition = w[i].t;
  const auto first_at_most = [&](double bound) {
    return std::find_if(r6.begin(), r6.end(), [bound](const SensorWindow& x) { return x.acc_avg <= bound; });
  };
  if (auto it = first_at_most(7.0); it != r6.end()) {
    transition = it->t;
  } else if (auto it75 = first_at_most(7.5); it75 != r6.end()) {
    transition = it75->t;
  }

  const auto n = [](std::size_t count) { return static_cast<double>(count); };
  // Each term is capped so that no one sensor dominates, and the total cannot pass 8.2. A valley
  // average of 4.0 gives 1.0 here, and the cap of 1.4 is reached at 2.6.
  const double accl_low_g = clamp_to((7.5 - valley_avg) / 3.5, 0.0, 1.4);
  const double sustained = std::min(n(relaxed_run) / 4.0, 1.2) + std::min(n(low7) / 4.0, 0.9);
  const double min_sample = clamp_to((3.0 - valley_min) / 3.0, 0.0, 0.8);
  const double gyro_motion = clamp_to(gyro_peak / 3.5, 0.0, 1.0) + clamp_to(gyro_mean / 1.4, 0.0, 0.7);
  const double orientation_delta = clamp_to(orient / 0.8, 0.0, 0.9);
  const double baseline = clamp_to(std::max(prior.acc_avg - early, 0.0) / 3.0, 0.0, 0.7);
  // A camera that was still beforehand adds up to 0.6, falling to nothing once the prior gyroscope
  // mean reaches 1.2.
  const double calm_prior = clamp_to(1.2 - prior.gyro_avg, 0.0, 0.6);
  const double total = calm_prior + (sustained + accl_low_g + min_sample + gyro_motion +
                                     orientation_delta + baseline);

  // A valley between 7.0 and 7.5 gets the marginal label, which needs a score of 3.6 instead of
  // 3.0 to count as strong.
  const auto label = valley_avg <= 7.0 ? labels::kExitSensorTransition : labels::kExitMarginalTransition;
  return DetectionCandidate{
      std::string(label),
      fmt::format("state=multi_sensor_exit, scores accl_low_g={}, sustained={}, min_sample={}, "
                  "gyro_motion={}, orientation_delta={}, baseline={}, total={}; transition={}s "
                  "scoring_start={}s relaxed_run={} low<=7/7.5={}/{}, acc valley avg/min={}/{}, "
                  "prior_avg={}, gyro avg/peak={}/{}, orientΔ={}",
                  fixed2(accl_low_g), fixed2(sustained), fixed2(min_sample), fixed2(gyro_motion),
                  fixed2(orientation_delta), fixed2(baseline), fixed2(total), fixed1(transition),
                  fixed1(w[i].t), relaxed_run, low7, low75, fixed1(valley_avg), fixed1(valley_min),
                  fixed1(prior.acc_avg), fixed2(gyro_mean), fixed2(gyro_peak), fixed2(orient)),
      transition, total};
}

}  // namespace sorvane::analysis
