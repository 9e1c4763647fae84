// Whole jumps generated as clips and detected through the command: the
// moments the detection rules must find, the "none" answer, the duration
// rule and the sample-count bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "analysis/detect_skydive_moments.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "../support/picking_app_handle.h"
#include "common/json_writer.h"
#include "engine/fake/fake_engine_control.h"
#include "jump_clips.h"
#include "log_capture.h"

namespace sorvane::analysis {
namespace {

namespace fake = engine::fake;
using testing::LogCapture;
using testing::telemetry_clip;
using fixtures::MotionProfile;

constexpr const char* kNoTelemetry =
    "No GPMF accelerometer data found in video. This camera may not record motion metadata, or "
    "metadata recording may be disabled in camera settings.";

// A telemetry track whose time table gives its samples no time (every
// sample 0 long): the clip's duration times the blocks instead.
const fixtures::TelemetryTrackOptions kUntimedTrack{.sample_ms = 0};

class DetectionCommand : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  // As after the operator picked the clip's folder for an import.
  DetectionResult detect(const std::string& path) {
    window.picked = {std::filesystem::canonical(std::filesystem::path(path).parent_path())};
    auto result = detect_skydive_moments(window, path);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
    return result ? *result : DetectionResult{};
  }

  sorvane::testing::PickingAppHandle window;
};

TEST_F(DetectionCommand, AClipOutsideTheRootsAndWhatWasPickedIsNotRead) {
  sorvane::testing::TempFolder home;
  sorvane::testing::ScopedEnv env;
  env.set("HOME", home.path().string());
  env.set("XDG_DATA_HOME", (home.path() / "data").string());
  const auto clip = telemetry_clip(testing::standard_jump());
  window.picked = {};
  for (const std::string& path : {clip->path(), std::string("/etc/no-such-clip.mp4")}) {
    const auto refused = detect_skydive_moments(window, path);
    ASSERT_FALSE(refused.has_value()) << path;
    EXPECT_EQ(refused.error(), "Path is outside allowed directories: " + path);
  }
  EXPECT_TRUE(fake::calls().empty()) << "the engine never saw the clip";
}

TEST_F(DetectionCommand, StandardJumpFindsLowGExitAndSwingingOpening) {
  const auto clip = telemetry_clip(testing::standard_jump());
  const auto r = detect(clip->path());

  EXPECT_EQ(r.detection_method, "accelerometer");
  EXPECT_EQ(r.frames_analyzed, 109u * 200u);
  // The drop at 20 s shows in the look-ahead of the windows from 16 s on:
  // each scores a multi-sensor transition at 20 s. The sustained low G
  // follows at 22 s.
  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 20.0);
  EXPECT_EQ(r.exit_confidence, 1.0);
  const auto& exits = r.diagnostics.exit_candidates;
  ASSERT_EQ(exits.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(exits[i].label, "exit_sensor_transition");
    EXPECT_EQ(exits[i].time, 20.0);
    if (i < 4) {
      EXPECT_LT(exits[i].score, exits[4].score);
    }
  }
  // Scored from 20 s: capped parts 0.6 + 2.1 + 1.4 + 0.9 + 0.7, the
  // single readings near 0.5 (0.8) and the turn at 1.8 rad/s (about 1.2).
  EXPECT_NE(exits[4].details.find("scoring_start=20.0s relaxed_run=9 low<=7/7.5=6/6"), std::string::npos)
      << exits[4].details;
  EXPECT_NEAR(exits[4].score, 7.7, 0.2);
  EXPECT_EQ(exits[5].label, "exit_sustained_low_g");
  EXPECT_EQ(exits[5].time, 22.0);
  // The low windows read about 2.2 m/s² (2.0 plus noise): (5 - 2.2) / 5 x 1.4 + 3.2.
  EXPECT_NEAR(exits[5].score, 3.98, 0.05);

  // The opening shock starts at 75 s; it is the earliest strong member of its cluster.
  ASSERT_TRUE(r.deploy_time);
  EXPECT_EQ(*r.deploy_time, 75.0);
  EXPECT_EQ(*r.suggested_trim_out, 78.0);
  EXPECT_EQ(r.deploy_confidence, 1.0);
  const auto& opening = r.diagnostics.open_candidates.front();
  EXPECT_EQ(opening.label, "visible_customer_open");
  EXPECT_NE(opening.details.find("| state=open_cluster_select, cluster=75-"), std::string::npos)
      << opening.details;
  // The camera flyer's own opening: the deployment near 76 s, refined to
  // the first raw reading of 24 m/s² or more, plus 0.5 s.
  // The strongest deployment within 2 s is the hold at 30 m/s² (76 s),
  // whose first raw reading already passes 24 m/s².
  EXPECT_EQ(r.camera_opening_time, 76.5);

  // Freefall from 26 s to 71 s: the floor is the build-up window at 26 s
  // (2 + 3.5/8 x 7.7 = 5.4 m/s² plus noise), the rotation about 0.8 rad/s.
  ASSERT_TRUE(r.freefall_accel_floor && r.freefall_gyro_avg);
  EXPECT_NEAR(*r.freefall_accel_floor, 5.55, 0.2);
  EXPECT_NEAR(*r.freefall_gyro_avg, 0.85, 0.15);
  EXPECT_FALSE(r.freefall_drogue_impulse);
  EXPECT_FALSE(r.diagnostics.failure_reason);
  EXPECT_DOUBLE_EQ(r.diagnostics.search_start_time, r.diagnostics.video_duration / 10);
}

TEST_F(DetectionCommand, TandemDrogueFallIsFoundByItsShallowDip) {
  const auto clip = telemetry_clip(testing::tandem_drogue_jump());
  const auto r = detect(clip->path());

  // The exit window is a ramp (about 8.2 m/s²); the dip below the level
  // minus 2 starts in the next window, and no window gets near 5 m/s².
  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 41.0);
  ASSERT_EQ(r.diagnostics.exit_candidates.size(), 1u);
  const auto& dip = r.diagnostics.exit_candidates[0];
  EXPECT_EQ(dip.label, "exit_drogue_dip");
  EXPECT_EQ(dip.details.rfind("state=drogue_dip, arm=A below=7/8", 0), 0u) << dip.details;
  // 2.2 + 0.6 + 0.6 + (prior 9.6 - dip 6.8) / 3.
  EXPECT_NEAR(dip.score, 4.33, 0.15);
  ASSERT_TRUE(r.deploy_time);
  EXPECT_EQ(*r.deploy_time, 100.0);
  EXPECT_GT(*r.diagnostics.accel_range, std::vector<double>({6.0, 25.0}));
}

TEST_F(DetectionCommand, NoEligibleExitIsAnchoredBackwardFromTheOpening) {
  const auto clip = telemetry_clip(testing::shallow_exit_jump());
  const auto r = detect(clip->path());

  EXPECT_TRUE(r.diagnostics.camera_deploy_candidates.empty());
  // The opening window at 82 s (the hold at 32 m/s²) anchors the opening:
  // its first raw reading of 24 m/s² or more is at 82.0 s.
  ASSERT_EQ(r.diagnostics.open_candidates.size(), 1u);
  const auto& anchored = r.diagnostics.open_candidates[0];
  EXPECT_EQ(anchored.label, "opening_canopy_confirmed");
  EXPECT_NEAR(anchored.time, 82.0, 0.01);
  EXPECT_EQ(anchored.score, 0.55);
  EXPECT_NEAR(*r.deploy_time, 82.5, 0.01);
  EXPECT_EQ(r.camera_opening_time, r.deploy_time);
  EXPECT_NEAR(*r.suggested_trim_out, 85.5, 0.01);
  EXPECT_EQ(r.deploy_confidence, 0.55);

  // The best relative dip is the first whole second at the lower level.
  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 31.0);
  EXPECT_EQ(r.exit_confidence, 0.5);
  const auto& backward = r.diagnostics.exit_candidates.back();
  EXPECT_EQ(backward.label, "exit_anchored_backward");
  EXPECT_EQ(backward.details.rfind("state=no_exit_fallback, best relative dip before anchored opening at 82", 0), 0u);
  // (9.7 - 8.0) + 8 windows below + (9 - 7.9) x 0.5.
  EXPECT_NEAR(backward.score, 10.4, 0.3);
  EXPECT_FALSE(r.diagnostics.failure_reason);
}

TEST_F(DetectionCommand, OnlyTheCameraFlyersDeploymentPlacesTheCustomerOpeningBeforeIt) {
  const auto clip = telemetry_clip(testing::camera_flyer_deploy_only());
  const auto r = detect(clip->path());

  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 20.0);
  // A steady camera: the impulses are listed but rejected as openings.
  ASSERT_FALSE(r.diagnostics.open_candidates.empty());
  for (const auto& c : r.diagnostics.open_candidates) EXPECT_EQ(c.label, "visible_impulse_rejected");
  ASSERT_FALSE(r.diagnostics.camera_deploy_candidates.empty());
  for (const auto& c : r.diagnostics.camera_deploy_candidates) EXPECT_EQ(c.label, "camera_deploy");

  ASSERT_TRUE(r.camera_opening_time && r.deploy_time);
  // The strongest deployment is the hold at 35 m/s² (76 s): 76.0 + 0.5.
  EXPECT_EQ(*r.camera_opening_time, 76.5);
  EXPECT_DOUBLE_EQ(*r.deploy_time, *r.camera_opening_time - 7.8);
  EXPECT_DOUBLE_EQ(*r.suggested_trim_out, *r.camera_opening_time - 2.5);
  // Deployment scores stay below 2.5, so the confidence is the floor 0.5.
  EXPECT_EQ(r.deploy_confidence, 0.5);
}

TEST_F(DetectionCommand, ClipWithoutTelemetryAnswersNoneWithTheMovieDuration) {
  const auto bytes = fixtures::mp4_bytes(fixtures::telemetry_movie({}, 62.3));
  testing::TempFile clip(bytes);
  LogCapture log;
  const auto r = detect(clip.path());

  EXPECT_EQ(r.detection_method, "none");
  EXPECT_EQ(r.diagnostics.video_duration, 62.3);
  EXPECT_FALSE(r.diagnostics.gpmf_found);
  EXPECT_EQ(r.diagnostics.failure_reason, kNoTelemetry);
  const std::string name = clip.path().substr(clip.path().rfind('/') + 1);
  EXPECT_TRUE(log.contains("warning Detection failed for " + name + ": " + kNoTelemetry));

  const auto json = nlohmann::json::parse(common::to_json_text(r));
  EXPECT_EQ(json.dump(),
            R"({"camera_opening_time":null,"deploy_confidence":0.0,"deploy_time":null,)"
            R"("detection_method":"none","diagnostics":{"accel_range":null,"accel_samples_count":0,)"
            R"("camera_deploy_candidates":[],"exit_candidates":[],"failure_reason":")" +
                std::string(kNoTelemetry) +
                R"(","ffmpeg_available":true,"gpmf_found":false,"gpmf_stream_index":null,)"
                R"("gravity_samples_count":0,"gyro_samples_count":0,"open_candidates":[],)"
                R"("orientation_samples_count":0,"scale_factor_used":null,"search_start_time":0.0,)"
                R"("streams_found":[],"video_duration":62.3},"exit_confidence":0.0,"exit_time":null,)"
                R"("frames_analyzed":0,"freefall_accel_floor":null,"freefall_drogue_impulse":false,)"
                R"("freefall_gyro_avg":null,"suggested_trim_out":null})");
  // Key order as declared.
  const std::string text = common::to_json_text(r);
  EXPECT_EQ(text.rfind(R"({"exit_time":null,"deploy_time":null,"exit_confidence":0.0,)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("accel_range":null,"exit_candidates":[])"), std::string::npos);
}

TEST_F(DetectionCommand, AHundredAccelerometerSamplesAreTooFewAndOneMoreIsAnalysed) {
  MotionProfile one_second;
  one_second.hold(1, testing::kAircraft);
  struct Case {
    int samples;
    const char* method;
  };
  for (const Case c : {Case{100, "none"}, Case{101, "accelerometer"}}) {
    SCOPED_TRACE(c.samples);
    fixtures::TelemetryOptions options;
    options.accel_hz = c.samples;
    const auto clip = telemetry_clip(one_second, options);
    LogCapture log;
    const auto r = detect(clip->path());
    EXPECT_EQ(r.detection_method, c.method);
    const bool warned = log.contains("warning GPMF data found but only 100 accel samples (need >100)");
    EXPECT_EQ(warned, c.samples == 100);
    if (c.samples == 101) {
      EXPECT_EQ(r.frames_analyzed, 101u);
      EXPECT_EQ(r.diagnostics.accel_samples_count, 101u);
      EXPECT_EQ(r.diagnostics.failure_reason,
                "No freefall exit detected — lowest avg accel was 9.8 m/s² (threshold: 5.0). Possible "
                "causes: not a freefall/skydive clip, SCAL factor wrong, or camera not recording "
                "accelerometer.");
    }
  }
}

TEST_F(DetectionCommand, DurationComesFromTheEngineThenTheMovieHeader) {
  MotionProfile still;
  still.hold(3, testing::kAircraft);
  struct Case {
    double engine;
    double movie;
    std::string logged;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : {Case{6.5, 3, "6.5"}, Case{0, 62.3, "62.3"}, Case{nan, 62.3, "62.3"},
                        Case{-1, 62, "62"}}) {
    SCOPED_TRACE(c.logged);
    fake::reset();
    fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(c.engine));
    const auto clip = telemetry_clip(still, {}, c.movie, kUntimedTrack);
    LogCapture log;
    const auto r = detect(clip->path());
    const std::string name = clip->path().substr(clip->path().rfind('/') + 1);
    EXPECT_TRUE(log.contains("info GPMF telemetry extracted for " + name +
                             " — 600 accel, 600 gyro, 90 gravity samples over " + c.logged + "s"));
    // A track that gives no sample times has its samples spread over the
    // duration: the last one lies a sample before its end.
    const double duration = std::stod(c.logged);
    EXPECT_NEAR(r.diagnostics.video_duration, duration - duration / 600, 1e-9);
  }
}

TEST_F(DetectionCommand, WithoutAnyDurationEverySampleLiesAtZero) {
  MotionProfile still;
  still.hold(3, testing::kAircraft);
  const auto clip = telemetry_clip(still, {}, 0, kUntimedTrack);
  const auto r = detect(clip->path());
  EXPECT_EQ(r.detection_method, "accelerometer");
  EXPECT_EQ(r.diagnostics.failure_reason, "No 1-second windows computed from sensor samples");
  EXPECT_EQ(r.diagnostics.search_start_time, 0.5);
  EXPECT_EQ(r.diagnostics.accel_range,
            std::vector<double>({std::numeric_limits<double>::max(), 0.0}));
}

TEST_F(DetectionCommand, TelemetryCutShortKeepsItsMomentsAtTheirTimes) {
  // The recording's telemetry stops at 65 s of the 109 s the header gives
  // (60 %): exit and freefall stay where the track's own times put them,
  // not stretched over the whole length.
  const auto clip = telemetry_clip(testing::standard_jump(), {}, 109, {}, 65);
  const auto r = detect(clip->path());
  EXPECT_EQ(r.detection_method, "accelerometer");
  EXPECT_EQ(r.frames_analyzed, 65u * 200u);
  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 20.0);
  EXPECT_NEAR(r.diagnostics.video_duration, 65.0 - 1.0 / 200, 1e-9);
  // The opening at 75 s was never recorded.
  EXPECT_FALSE(r.deploy_time && *r.deploy_time > 65.0);
}

TEST_F(DetectionCommand, AMissingFileIsNoTelemetry) {
  sorvane::testing::TempFolder card;
  window.picked = {std::filesystem::canonical(card.path())};
  const auto found = detect_skydive_moments(window, (card.path() / "DCIM/100GOPRO/GX010042.MP4").string());
  ASSERT_TRUE(found.has_value()) << found.error();
  const auto& r = *found;
  EXPECT_EQ(r.detection_method, "none");
  EXPECT_EQ(r.diagnostics.video_duration, 0.0);
}

TEST_F(DetectionCommand, ABlockingStepThatDiesEndsTheCommandWithItsJoinError) {
  MotionProfile still;
  still.hold(3, testing::kAircraft);
  const auto clip = telemetry_clip(still);
  struct Case {
    int dying_step;
    const char* prefix;
  };
  // The engine answers 0, so all three steps run: engine, movie header, telemetry.
  for (const auto& c : {Case{0, "Duration task join error: "}, Case{1, "Duration fallback task join error: "},
                        Case{2, "GPMF task join error: "}}) {
    SCOPED_TRACE(c.prefix);
    int step = 0;
    const auto in_place = run_step_in_place();
    const BlockingStepRunner runner = [&](const std::function<void()>& work) {
      return in_place([&] {
        if (step++ == c.dying_step) throw std::runtime_error("worker lost");
        work();
      });
    };
    const auto r = detect_skydive_moments_using(clip->path(), runner);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), std::string(c.prefix) + "task panicked: worker lost");
  }
}

}  // namespace
}  // namespace sorvane::analysis
