#pragma once
// Scripted jumps as telemetry-only clips: a GPMF track following a motion
// profile, in a movie whose header gives the profile's whole seconds. Each
// profile names the moments detection should find in it.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "fixtures/motion_profile.h"
#include "fixtures/telemetry_synth.h"
#include "fixtures/telemetry_track.h"
#include "temp_file.h"

namespace sorvane::analysis::testing {

using fixtures::MotionPoint;
using fixtures::MotionProfile;

// A calm aircraft at 1 g, the camera level and barely turning.
inline constexpr MotionPoint kAircraft{9.81, 0.35, 0.1, 0.0};
// A steady canopy ride.
inline constexpr MotionPoint kCanopy{9.81, 0.25, 0.3, 0.0};

// `recorded_seconds` keeps only the telemetry of the profile's first
// seconds, as a recording cut short leaves it (the header keeps its length).
inline std::unique_ptr<TempFile> telemetry_clip(const MotionProfile& profile,
                                                const fixtures::TelemetryOptions& options = {},
                                                double movie_seconds = -1,
                                                const fixtures::TelemetryTrackOptions& track = {},
                                                std::size_t recorded_seconds = SIZE_MAX) {
  auto payloads = fixtures::gpmf_payloads(profile, options);
  if (payloads.size() > recorded_seconds) payloads.resize(recorded_seconds);
  const double seconds = movie_seconds >= 0 ? movie_seconds : std::ceil(profile.duration());
  auto bytes = fixtures::mp4_bytes(fixtures::telemetry_movie({fixtures::telemetry_track(payloads, track)}, seconds));
  return std::make_unique<TempFile>(bytes);
}

// Helmet camera: aircraft until 20 s, exit into low G, terminal freefall,
// a sharp opening with the camera swinging at 75 s, a calm canopy.
inline MotionProfile standard_jump() {
  MotionProfile p;
  p.hold(20, kAircraft)
      .ramp(1, {2.0, 0.6, 1.5, 60})
      .hold(2, {2.0, 0.6, 1.5, 60})
      .ramp(8, {9.7, 1.2, 0.8, 80})
      .hold(44, {9.7, 1.2, 0.8, 80})
      .ramp(1, {30, 3.0, 3.0, 20})
      .hold(1.5, {30, 3.0, 3.0, 20})
      .ramp(1.5, kCanopy)
      .hold(30, kCanopy);
  return p;
}

// Tandem: the exit at 40 s only dips to about 6.5 m/s² before the drogue
// holds the fall near 1 g; the main opens at 100 s.
inline MotionProfile tandem_drogue_jump() {
  MotionProfile p;
  p.hold(40, kAircraft)
      .ramp(1, {6.5, 0.5, 1.0, 30})
      .hold(6, {6.5, 0.5, 1.0, 30})
      .ramp(3, {9.8, 0.8, 0.8, 40})
      .hold(50, {9.8, 0.8, 0.8, 40})
      .ramp(1, {28, 3.0, 3.0, 10})
      .hold(1.5, {28, 3.0, 3.0, 10})
      .ramp(1.5, kCanopy)
      .hold(30, kCanopy);
  return p;
}

// No exit any family accepts: at 30 s the reading only sinks to about
// 8 m/s² (too shallow for a drogue dip, no low single readings for a
// transition); the canopy opens at 81 s with a calm ride after.
inline MotionProfile shallow_exit_jump() {
  MotionProfile p;
  p.hold(30, kAircraft)
      .ramp(1, {7.64, 1.3, 1.0, 20})
      .hold(50, {7.64, 1.3, 1.0, 20})
      .ramp(1, {32, 3.0, 3.0, 0})
      .hold(1, {32, 3.0, 3.0, 0})
      .ramp(1.5, kCanopy)
      .hold(30, kCanopy);
  return p;
}

// The customer's opening is not on camera: the only impulse is the camera
// flyer's own deployment at 75 s, with the camera steady (little turning,
// constant pitch).
inline MotionProfile camera_flyer_deploy_only() {
  MotionProfile p;
  p.hold(20, kAircraft)
      .ramp(1, {2.0, 0.6, 1.5, 60})
      .hold(2, {2.0, 0.6, 1.5, 60})
      .ramp(8, {9.7, 1.2, 0.2, 80})
      .hold(44, {9.7, 1.2, 0.2, 80})
      .ramp(0.5, {35, 2.0, 0.2, 80})
      .hold(1, {35, 2.0, 0.2, 80})
      .ramp(1, {9.81, 0.25, 0.2, 80})
      .hold(30, {9.81, 0.25, 0.2, 80});
  return p;
}

}  // namespace sorvane::analysis::testing
