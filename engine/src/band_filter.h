// The band-pass of the band energy: a second-order high-pass at the low
// cut-off followed by a second-order low-pass at the high one (Q = 1/sqrt 2
// each, the Audio EQ Cookbook sections), in 64-bit arithmetic.
#pragma once

#include <cstddef>

namespace sorvane::engine {

struct BandLimits {
  double low_hz = 0, high_hz = 0;
};

// Keeps both cut-offs usable below half of `sample_rate` (22,050 Hz: low
// 10..10,925 Hz; high at most 11,015 Hz and at least low + 50 Hz).
BandLimits clamp_band(double low_hz, double high_hz);

class Biquad {
 public:
  static Biquad high_pass(double cutoff_hz, double sample_rate);
  static Biquad low_pass(double cutoff_hz, double sample_rate);
  double process(double x);

 private:
  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class BandFilter {
 public:
  BandFilter(BandLimits limits, double sample_rate);
  // Filters in place; state carries over from one call to the next.
  void process(float* samples, size_t count);

 private:
  Biquad high_pass_;
  Biquad low_pass_;
};

}  // namespace sorvane::engine
