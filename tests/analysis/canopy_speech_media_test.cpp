// Canopy speech on real media: espeak-ng's voice over wind-like noise,
// decoded and measured by the real engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/picking_app_handle.h"
#include "../support/temp_folder.h"
#include "analysis/detect_canopy_speech.h"
#include "fixtures/speech_clip.h"

namespace sorvane::analysis {
namespace {

using sorvane::testing::TempFolder;

// Seconds into the talking clip; the expected windows below are derived from it.
constexpr double kSpeechAt = 12.0;

// Both clips are written once for the whole suite and shared through the static members, so a test
// must only read them.
class CanopySpeechOnMedia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    talking_ = (folder_->path() / "talking.mp4").string();
    wind_ = (folder_->path() / "wind.mp4").string();
    fixtures::write_speech_clip(talking_, {.speech_at = kSpeechAt});
    // A negative start asks for a clip without a voice: wind alone.
    fixtures::write_speech_clip(wind_, {.speech_at = -1});
  }
  static void TearDownTestSuite() { delete folder_; }

  // Runs before each test because each gets a new app_. The folder is listed in its resolved form,
  // without symbolic links.
  void SetUp() override { app_.picked = {std::filesystem::canonical(folder_->path())}; }

  sorvane::testing::PickingAppHandle app_;
  static TempFolder* folder_;
  static std::string talking_;
  static std::string wind_;
};

TempFolder* CanopySpeechOnMedia::folder_ = nullptr;
std::string CanopySpeechOnMedia::talking_;
std::string CanopySpeechOnMedia::wind_;

TEST_F(CanopySpeechOnMedia, FindsTalkingOnlyWhereTheVoiceIs) {
  const auto talking = detect_canopy_speech(app_, talking_);
  ASSERT_TRUE(talking) << talking.error();
  EXPECT_EQ(talking->detection_method, "audio_energy_vad");
  EXPECT_TRUE(talking->audio_present);
  EXPECT_GE(talking->samples_analyzed, 290u);
  ASSERT_FALSE(talking->speech_windows.empty());
  // The voice lasts about ten seconds from kSpeechAt; wind alone never counts.
  for (const auto& window : talking->speech_windows) {
    // With the voice at 12 s, windows may start from 11.5 s and must end by 23 s, which leaves
    // about a second after the voice stops.
    EXPECT_GE(window.start, kSpeechAt - 0.5);
    EXPECT_LE(window.end, kSpeechAt + 11.0);
    EXPECT_GT(window.score, 0.0);
  }

  const auto wind = detect_canopy_speech(app_, wind_);
  ASSERT_TRUE(wind) << wind.error();
  EXPECT_EQ(wind->detection_method, "no_speech");
  EXPECT_TRUE(wind->speech_windows.empty());
  // A floor above zero shows that the wind was measured, so "no_speech" does not come from a
  // silent track.
  EXPECT_GT(wind->noise_floor, 0.0);
}

TEST_F(CanopySpeechOnMedia, BandVoteSeparatesTalkingFromSteadyWind) {
  // The search starts at 10 s, two seconds before the voice.
  const auto talking = detect_canopy_speech_band(app_, talking_, kSpeechAt - 2);
  ASSERT_TRUE(talking) << talking.error();
  EXPECT_EQ(talking->detection_method, "speech_band_stddev");
  EXPECT_TRUE(talking->is_handicam_vote) << *talking->stddev_db;
  EXPECT_NEAR(talking->canopy_end, 30.0, 0.1);

  // Without a start the call picks its own, expected here at 15 s.
  const auto wind = detect_canopy_speech_band(app_, wind_, std::nullopt);
  ASSERT_TRUE(wind) << wind.error();
  EXPECT_EQ(wind->detection_method, "speech_band_stddev");
  EXPECT_FALSE(wind->is_handicam_vote) << *wind->stddev_db;
  EXPECT_NEAR(wind->canopy_start, 15.0, 0.1);
}

}  // namespace
}  // namespace sorvane::analysis
