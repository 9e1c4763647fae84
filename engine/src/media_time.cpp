/*
 * Converts between seconds, ticks, frame and sample numbers, and stream timestamps. Floating point
 * appears only where seconds enter or leave; the rest is integer or rational arithmetic, so
 * rounding does not build up over a long timeline. source_instant_of_frame and due_at_or_before
 * work as a pair: the first states an instant exactly, the second compares a timestamp with it.
 */
#include "media_time.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace sorvane::engine {
namespace {

constexpr AVRational kTickBase{1, static_cast<int>(kTimescale)};

int64_t ceil_div(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  // Division truncates towards zero, which is already the ceiling for a negative quotient: -7/2
  // stays -3, while 7/2 goes from 3 to 4.
  if ((numerator % denominator != 0) && ((numerator < 0) == (denominator < 0))) ++quotient;
  return quotient;
}

}  // namespace

bool is_media_seconds(double seconds) {
  return std::isfinite(seconds) && std::fabs(seconds) <= kLongestMediaSeconds;
}

MediaTime media_time_from_seconds(double seconds) {
  if (std::isnan(seconds)) return {0};
  // Held before the multiplication: a far larger product would not fit the
  // ticks, and llround of it is undefined.
  const double held = std::clamp(seconds, -kLongestMediaSeconds, kLongestMediaSeconds);
  return {static_cast<int64_t>(std::llround(held * static_cast<double>(kTimescale)))};
}

double to_seconds(MediaTime time) {
  return static_cast<double>(time.ticks) / static_cast<double>(kTimescale);
}

int64_t first_frame_at_or_after(MediaTime t, AVRational fps) {
  // At 30 fps and 600 ticks a second, tick 21 is frame 1.05, so the answer is 2.
  return ceil_div(t.ticks * fps.num, kTimescale * fps.den);
}

int64_t first_sample_at_or_after(MediaTime t, int sample_rate) {
  return ceil_div(t.ticks * sample_rate, kTimescale);
}

int64_t timestamp_to_samples(int64_t timestamp, AVRational time_base, int sample_rate) {
  // PASS_MINMAX hands INT64_MIN and INT64_MAX through unscaled, so AV_NOPTS_VALUE remains
  // recognisable.
  return av_rescale_q_rnd(timestamp, time_base, AVRational{1, sample_rate},
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

MediaTime timestamp_to_media_time(int64_t timestamp, AVRational time_base) {
  return {av_rescale_q(timestamp, time_base, kTickBase)};
}

double timestamp_to_seconds(int64_t timestamp, AVRational time_base) {
  return static_cast<double>(timestamp) * av_q2d(time_base);
}

int64_t media_time_to_timestamp(MediaTime t, AVRational time_base) {
  return av_rescale_q(t.ticks, kTickBase, time_base);
}

SourceInstant source_instant_of_frame(MediaTime source_start, MediaTime timeline_start,
                                      int64_t frame_index, AVRational fps) {
  // s + n/F - t0 over the base 1/(600 * F.num).
  const int64_t value = (source_start.ticks - timeline_start.ticks) * fps.num +
                        frame_index * kTimescale * fps.den;
  // At 30000/1001, frame 1 adds 600600 over 18000000, exactly 1001/30000 s. The denominator has to
  // fit an int, which bounds fps.num.
  return {value, AVRational{1, static_cast<int>(kTimescale * fps.num)}};
}

bool due_at_or_before(int64_t timestamp, AVRational time_base, SourceInstant instant) {
  // Half a tick of tolerance, in the instant's own base, because the starts were rounded to whole
  // ticks: for an fps.num of 30000 it is 15000 of 18000000, or 1/1200 s.
  const int64_t half_tick = instant.time_base.den / (2 * kTimescale);
  return av_compare_ts(timestamp, time_base, instant.value + half_tick, instant.time_base) <= 0;
}

}  // namespace sorvane::engine
