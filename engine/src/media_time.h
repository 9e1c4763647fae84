// Every time conversion of the engine lives here. Times the caller gives in
// seconds become media times on a timescale of 600 (1/600 s, rounded to the
// nearest tick); 600 divides 48 kHz and the common frame rates, so segment
// edges land on exact sample and frame positions.
#pragma once

#include <compare>
#include <cstdint>

#include "sorvane_engine.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace sorvane::engine {

inline constexpr int64_t kTimescale = 600;

struct MediaTime {
  int64_t ticks = 0;  // 1/600 s
  friend bool operator==(MediaTime, MediaTime) = default;
  friend auto operator<=>(MediaTime, MediaTime) = default;
  MediaTime operator+(MediaTime other) const { return {ticks + other.ticks}; }
  MediaTime operator-(MediaTime other) const { return {ticks - other.ticks}; }
};

// Times beyond the longest media are refused where they come in; the
// conversion holds them at this bound, so tick arithmetic (times frame rates
// and sample rates) can never overflow.
inline constexpr double kLongestMediaSeconds = NATIVE_LONGEST_MEDIA_SECONDS;

// Whether seconds are finite and within kLongestMediaSeconds either way.
bool is_media_seconds(double seconds);

// Nearest tick of a number of seconds, held within kLongestMediaSeconds
// either way; NaN is 0.
MediaTime media_time_from_seconds(double seconds);
double to_seconds(MediaTime time);

// Index of the first output frame whose presentation time is at or after t
// on a timeline running at fps frames per second.
int64_t first_frame_at_or_after(MediaTime t, AVRational fps);

// Index of the first sample at or after t at the given rate.
int64_t first_sample_at_or_after(MediaTime t, int sample_rate);

// A stream timestamp as samples at the given rate, to the nearest sample.
int64_t timestamp_to_samples(int64_t timestamp, AVRational time_base, int sample_rate);

// A stream timestamp as a media time (nearest tick).
MediaTime timestamp_to_media_time(int64_t timestamp, AVRational time_base);

// A stream timestamp (or a duration in its time base) in seconds, unrounded.
double timestamp_to_seconds(int64_t timestamp, AVRational time_base);

// A media time as a timestamp of the given time base (nearest).
int64_t media_time_to_timestamp(MediaTime t, AVRational time_base);

// The source instant that output frame `frame_index` shows, for a range that
// starts at `source_start` in the source and at `timeline_start` on the
// output timeline. Exact: kept as a count of a fine time base.
struct SourceInstant {
  int64_t value;
  AVRational time_base;
};
SourceInstant source_instant_of_frame(MediaTime source_start, MediaTime timeline_start,
                                      int64_t frame_index, AVRational fps);

// Whether a source frame at `timestamp` (already relative to the source's
// origin) is due at or before `instant`. Half a tick of slack absorbs
// containers whose time base rounds frame times (1/1000 s and the like).
bool due_at_or_before(int64_t timestamp, AVRational time_base, SourceInstant instant);

}  // namespace sorvane::engine
