// A level over time for one sound of the mix: set points and linear ramps.
// A ramp starts at its own `from` level (a jump when the level was
// elsewhere), ends at `to` and the level holds there until the next point.
// Where two ramps overlap, the one that starts later takes over at its
// start (for equal starts, the one added later): the level at any instant
// comes from exactly one point, so overlaps never add up or fight.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvane::engine {

class GainEnvelope {
 public:
  explicit GainEnvelope(double initial) : initial_(initial) {}

  void set(double at, double level);
  void ramp(double at, double length, double from, double to);

  double level_at(double seconds) const;
  // The levels of `count` samples from sample `first` at `rate`.
  void levels(int64_t first, int count, int rate, float* out) const;

  struct Point {
    double start, end, from, to;
  };
  const std::vector<Point>& points() const { return points_; }

 private:
  void add(Point point);
  double initial_;
  std::vector<Point> points_;  // by start, then by the order added
};

}  // namespace sorvane::engine
