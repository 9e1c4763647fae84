/*
 * Turns the start of a run of very low acceleration into an exit candidate whose score grows with
 * the depth of its first three windows.
 */
#include <fmt/format.h>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"
#include "analysis/exit_families.h"

namespace sorvane::analysis {

std::optional<DetectionCandidate> sustained_low_g_exit(const ExitScanContext& scan, std::size_t i) {
  const Windows w = scan.windows;
  // The run length is tested before anything reads W[i + 1] and W[i + 2]; a run of three
  // guarantees both exist.
  if (w[i].t < scan.search_start || scan.run_at_most_5[i] < 3 || !(w[i - 1].acc_avg > 5.0)) {
    return std::nullopt;
  }
  const double m = std::min({w[i].acc_avg, w[i + 1].acc_avg, w[i + 2].acc_avg});
  // A lowest average of 1.0 gives 0.8 and a total of 4.32; the floor of 0.5 keeps totals at 3.9 or
  // more.
  const double accl_low_g = clamp_to((5.0 - m) / 5.0, 0.5, 1.0);
  const double total = clamp_to(accl_low_g * 1.4 + 3.2, 3.4, 5.0);
  return DetectionCandidate{
      std::string(labels::kExitSustainedLowG),
      fmt::format("state=strict_low_g, scores accl_low_g={}, total={}; three sustained low-G "
                  "windows: {}/{}/{} m/s²",
                  fixed2(accl_low_g), fixed2(total), fixed1(w[i].acc_avg), fixed1(w[i + 1].acc_avg),
                  fixed1(w[i + 2].acc_avg)),
      w[i + 1].t, total};
}

}  // namespace sorvane::analysis
