#pragma once
// Small measures over runs of sensor windows, in the vocabulary the
// detection rules are written in: a mean, smallest or largest field value,
// a count, and the windows whose start lies in a time range.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "analysis/sensor_windows.h"

namespace sorvane::analysis {

using Windows = std::span<const SensorWindow>;
using WindowField = double SensorWindow::*;

// min(max(x, low), high), also when low > high.
inline double clamp_to(double x, double low, double high) { return std::min(std::max(x, low), high); }

// W[first] ... W[min(first + count, N) - 1].
inline Windows following(Windows w, std::size_t first, std::size_t count) {
  if (first >= w.size()) return {};
  return w.subspan(first, std::min(count, w.size() - first));
}

// The mean of a field; 0 for no windows (callers check the count first).
inline double mean_of(Windows w, WindowField field) {
  if (w.empty()) return 0.0;
  double sum = 0.0;
  for (const auto& x : w) sum += x.*field;
  return sum / static_cast<double>(w.size());
}

// The smallest field value; the largest finite double for no windows.
inline double min_of(Windows w, WindowField field) {
  double m = std::numeric_limits<double>::max();
  for (const auto& x : w) m = std::min(m, x.*field);
  return m;
}

// The largest field value, at least 0.
inline double max_of(Windows w, WindowField field) {
  double m = 0.0;
  for (const auto& x : w) m = std::max(m, x.*field);
  return m;
}

template <typename Predicate>
std::size_t count_where(Windows w, Predicate predicate) {
  return static_cast<std::size_t>(std::count_if(w.begin(), w.end(), predicate));
}

template <typename Predicate>
bool any_where(Windows w, Predicate predicate) {
  return std::any_of(w.begin(), w.end(), predicate);
}

enum class Edge { kOpen, kClosed };

// The windows whose `t` lies between `low` and `high`, each end open or
// closed. Window starts only grow, so this is a binary search.
inline Windows windows_between(Windows w, double low, Edge low_edge, double high, Edge high_edge) {
  const auto begin = low_edge == Edge::kClosed
      ? std::lower_bound(w.begin(), w.end(), low, [](const SensorWindow& x, double v) { return x.t < v; })
      : std::upper_bound(w.begin(), w.end(), low, [](double v, const SensorWindow& x) { return v < x.t; });
  const auto end = high_edge == Edge::kOpen
      ? std::lower_bound(begin, w.end(), high, [](const SensorWindow& x, double v) { return x.t < v; })
      : std::upper_bound(begin, w.end(), high, [](double v, const SensorWindow& x) { return v < x.t; });
  if (end <= begin) return {};
  return w.subspan(static_cast<std::size_t>(begin - w.begin()), static_cast<std::size_t>(end - begin));
}

// For each window, the number of consecutive windows from it onward whose
// `acc_avg` is at most `bound`; one backward pass, so run lengths stay linear.
inline std::vector<std::size_t> low_runs(Windows w, double bound) {
  std::vector<std::size_t> runs(w.size() + 1, 0);
  for (std::size_t i = w.size(); i-- > 0;) runs[i] = w[i].acc_avg <= bound ? runs[i + 1] + 1 : 0;
  runs.pop_back();
  return runs;
}

}  // namespace sorvane::analysis
