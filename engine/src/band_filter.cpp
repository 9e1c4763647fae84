/*
 * Computes second-order filter sections and runs samples through a high-pass and then a low-pass.
 * Cut-offs are meant to go through clamp_band first, which keeps them below half the sample rate,
 * where the coefficient formulas hold. Each section remembers its last two inputs and outputs, so
 * one filter serves one continuous stream.
 */
#include "band_filter.h"

#include <algorithm>
#include <cmath>

namespace sorvane::engine {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.41421356;  // Q = 1/sqrt 2, as the analysis was tuned with
constexpr double kLowestLow = 10.0;
constexpr double kHighestLow = 10925.0;
constexpr double kHighestHigh = 11015.0;
constexpr double kMinimumBandwidth = 50.0;

struct Section {
  double cosine, alpha;
};

Section section_at(double cutoff_hz, double sample_rate) {
  const double omega = kTwoPi * cutoff_hz / sample_rate;
  // The formula for alpha is sin / (2Q); with Q = 1/sqrt 2 the divisor 2Q is sqrt 2.
  return {std::cos(omega), std::sin(omega) / kSqrt2};
}

}  // namespace

BandLimits clamp_band(double low_hz, double high_hz) {
  const double low = std::clamp(low_hz, kLowestLow, kHighestLow);
  // The minimum width wins over the request: 500 to 400 Hz becomes 500 to 550 Hz. The highest low
  // plus 50 is 10,975, so the result still stays within kHighestHigh.
  const double high = std::max(std::min(high_hz, kHighestHigh), low + kMinimumBandwidth);
  return {low, high};
}

Biquad Biquad::high_pass(double cutoff_hz, double sample_rate) {
  const Section s = section_at(cutoff_hz, sample_rate);
  const double a0 = 1 + s.alpha;
  Biquad q;
  q.b0_ = (1 + s.cosine) / 2 / a0;
  q.b1_ = -(1 + s.cosine) / a0;
  q.b2_ = q.b0_;
  q.a1_ = -2 * s.cosine / a0;
  q.a2_ = (1 - s.alpha) / a0;
  return q;
}

Biquad Biquad::low_pass(double cutoff_hz, double sample_rate) {
  const Section s = section_at(cutoff_hz, sample_rate);
  const double a0 = 1 + s.alpha;
  Biquad q;
  q.b0_ = (1 - s.cosine) / 2 / a0;
  q.b1_ = (1 - s.cosine) / a0;
  q.b2_ = q.b0_;
  q.a1_ = -2 * s.cosine / a0;
  q.a2_ = (1 - s.alpha) / a0;
  return q;
}

double Biquad::process(double x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value has to be moved before the newer one is overwritten, or both would hold the
  // same sample.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

BandFilter::BandFilter(BandLimits limits, double sample_rate)
    : high_pass_(Biquad::high_pass(limits.low_hz, sample_rate)),
      low_pass_(Biquad::low_pass(limits.high_hz, sample_rate)) {}

void BandFilter::process(float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<float>(low_pass_.process(high_pass_.process(samples[i])));
}

}  // namespace sorvane::engine
