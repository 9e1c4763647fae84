// The talking-window rules and the band vote over energy curves built in the
// test, and both commands answering from the fake engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/blocking_step.h"
#include "analysis/canopy_speech.h"
#include "analysis/detect_canopy_speech.h"
#include "common/json_writer.h"
#include "engine/fake/fake_engine_control.h"
#include "log_capture.h"

namespace sorvane::analysis {
namespace {

namespace fake = engine::fake;
using testing::LogCapture;

// With these levels the tests expect the reported noise floor to equal kQuiet exactly, so a
// stretch at kLoud has to stay a minority of its curve.
constexpr double kQuiet = 0.01;
constexpr double kLoud = 0.2;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples from `from` up to but not including `to` take `level`; where two stretches overlap, the
// later one in the list wins.
struct Stretch {
  double from;  // seconds
  double to;    // seconds, exclusive
  double level;
};

// A curve sampled every 0.1 s at kQuiet, with louder stretches.
std::vector<AudioEnergySample> curve(double seconds, const std::vector<Stretch>& stretches) {
  std::vector<AudioEnergySample> out;
  // Rounding, not truncation, fixes the sample count: 20 s gives exactly 200 samples, the number
  // the tests expect back as samples_analyzed.
  const int count = static_cast<int>(std::lround(seconds * 10));
  for (int i = 0; i < count; ++i) {
    const double t = i / 10.0;
    double level = kQuiet;
    for (const auto& s : stretches) {
      // Edges are compared as whole tenths because products such as 6.9 * 10 need not be exact in
      // floating point; an edge off by one sample would move every expected window by 0.1 s.
      if (i >= std::lround(s.from * 10) && i < std::lround(s.to * 10)) level = s.level;
    }
    out.push_back({t, level});
  }
  return out;
}

// The fake engine answers in text, so curves pass through the same JSON form that the commands
// parse.
std::string json_of(const std::vector<AudioEnergySample>& samples) {
  return common::to_json_text(samples);
}

// All three cases end in "no_speech", but for different reasons, and the other fields tell them
// apart: audio_present needs at least one valid sample, and a floor is reported only for the long
// enough curve.
TEST(CanopySpeechRules, TooFewOrFlatCurvesFindNoSpeech) {
  struct Case {
    const char* name;
    std::vector<AudioEnergySample> samples;
    double floor;
    std::uint64_t analysed;
    bool audio;
  };
  // The shared timestamp does not make these samples invalid: all nine are counted. Nine are still
  // too few to judge, so the floor stays 0.0 although every level is 0.5.
  std::vector<AudioEnergySample> nine(9, {1.0, 0.5});
  // Each sample breaks one rule: a time that is not a number, a negative energy, and an energy
  // that is not a number.
  std::vector<AudioEnergySample> invalid = {{kNaN, 0.1}, {1.0, -0.1}, {2.0, kNaN}};
  // Every sample equals the floor, so nothing stands out as speech. The six decimals would show
  // any rounding of the returned floor.
  std::vector<AudioEnergySample> flat = curve(5, {{0, 5, 0.123456}});
  for (const auto& c : {Case{"nine valid", nine, 0.0, 9, true},
                        Case{"none valid", invalid, 0.0, 0, false},
                        Case{"constant keeps the unrounded floor", flat, 0.123456, 50, true}}) {
    SCOPED_TRACE(c.name);
    const auto r = analyze_canopy_speech(c.samples);
    EXPECT_TRUE(r.speech_windows.empty());
    EXPECT_EQ(r.detection_method, "no_speech");
    EXPECT_DOUBLE_EQ(r.noise_floor, c.floor);
    EXPECT_EQ(r.samples_analyzed, c.analysed);
    EXPECT_EQ(r.audio_present, c.audio);
  }
}

TEST(CanopySpeechRules, WindowsFollowRunsGapsAndLengths) {
  struct Case {
    const char* name;
    std::vector<Stretch> stretches;
    std::vector<std::pair<double, double>> windows;  // start, end
  };
  // A window ends one sample step after its last active sample. The stretch from 5 to 7 s fills
  // samples 50 to 69, smoothing adds 49 and 70, and the window runs from 4.9 to 7.1. The short
  // stretch would give only 4.9 to 5.7, which is dropped.
  for (const auto& c : {
           // smoothing makes one sample on each side of the stretch active
           Case{"one 2 s stretch", {{5, 7, kLoud}}, {{4.9, 7.1}}},
           // facing active samples 0.3 s apart merge, 0.5 s apart stay apart
           Case{"gap 0.3 s merges", {{5, 6.5, kLoud}, {6.9, 8.4, kLoud}}, {{4.9, 8.5}}},
           Case{"gap 0.5 s splits", {{5, 6.5, kLoud}, {7.1, 8.6, kLoud}}, {{4.9, 6.6}, {7.0, 8.7}}},
           Case{"too short", {{5, 5.6, kLoud}}, {}},
       }) {
    SCOPED_TRACE(c.name);
    const auto r = analyze_canopy_speech(curve(20, c.stretches));
    // The assertion must come before the loop, which indexes both lists by the expected count.
    ASSERT_EQ(r.speech_windows.size(), c.windows.size());
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      // equal windows tie on score, so they keep time order
      EXPECT_DOUBLE_EQ(r.speech_windows[i].start, c.windows[i].first);
      EXPECT_DOUBLE_EQ(r.speech_windows[i].end, c.windows[i].second);
    }
    EXPECT_EQ(r.detection_method, c.windows.empty() ? "no_speech" : "audio_energy_vad");
    EXPECT_DOUBLE_EQ(r.noise_floor, kQuiet);
    EXPECT_EQ(r.samples_analyzed, 200u);
  }
}

// The run lasts about 40 s but the window only 15 s, so a centre has to be chosen: 40 s minus and
// plus 7.5 s gives 32.5 to 47.5.
TEST(CanopySpeechRules, LongRunIsCentredOnItsLoudestSample) {
  auto samples = curve(60, {{10, 50, kLoud}});
  // The peak lies well away from the middle of the run at 30 s, so a window centred on the run
  // itself would start at 22.5 and fail.
  samples[400].rms_energy = 0.5;  // 40 s, 30 s after the run starts
  const auto r = analyze_canopy_speech(samples);
  ASSERT_EQ(r.speech_windows.size(), 1u);
  EXPECT_DOUBLE_EQ(r.speech_windows[0].start, 32.5);
  EXPECT_DOUBLE_EQ(r.speech_windows[0].end, 47.5);
}

TEST(CanopySpeechRules, FiveWindowsKeepTheThreeBestInScoreOrder) {
  // The third stretch varies most, so it scores best; the rest tie.
  auto samples = curve(40, {{2, 4, kLoud}, {8, 10, kLoud}, {14, 16, kLoud}, {20, 22, kLoud},
                            {26, 28, kLoud}});
  // Raising every second sample makes the levels alternate between 0.4 and 0.2. That increases the
  // variation inside the stretch without moving its edges, so the window still starts at 13.9.
  for (int i = 140; i < 160; i += 2) samples[i].rms_energy = 0.4;
  const auto r = analyze_canopy_speech(samples);
  // Four windows tie for the two remaining places and the earliest win, so those starting at 1.9
  // and 7.9 stay while the ones near 20 and 26 s are dropped. The result is in score order, not
  // time order.
  ASSERT_EQ(r.speech_windows.size(), 3u);
  EXPECT_DOUBLE_EQ(r.speech_windows[0].start, 13.9);
  EXPECT_DOUBLE_EQ(r.speech_windows[1].start, 1.9);
  EXPECT_DOUBLE_EQ(r.speech_windows[2].start, 7.9);
  EXPECT_GT(r.speech_windows[0].score, r.speech_windows[1].score);
  EXPECT_DOUBLE_EQ(r.speech_windows[1].score, r.speech_windows[2].score);
}

// Band levels alternating 0 and 20 dB, one sample per half-second bin.
std::vector<AudioEnergySample> alternating_bins(int bins, double from = 0.0) {
  // An amplitude of 10 against 1 is 20 dB. The 0.1 s offset keeps each sample off the edge of its
  // bin, so rounding cannot move it into a neighbour.
  std::vector<AudioEnergySample> out;
  for (int i = 0; i < bins; ++i) out.push_back({from + i * 0.5 + 0.1, i % 2 ? 10.0 : 1.0});
  return out;
}

// Three bins at 0 dB and three at 20 dB have a mean of 10 and each lies 10 away from it. The
// expected 10.0 therefore divides by the number of bins; dividing by one less would give about
// 10.95.
TEST(CanopySpeechBandRules, NeedsMoreThanFiveBinsInsideTheSection) {
  EXPECT_FALSE(canopy_speech_band_stddev_db(alternating_bins(5), 0, 100));
  const auto six = canopy_speech_band_stddev_db(alternating_bins(6), 0, 100);
  ASSERT_TRUE(six);
  EXPECT_DOUBLE_EQ(six->first, 10.0);
  EXPECT_EQ(six->second, 6u);
  // samples before the section or at its end are not counted
  EXPECT_FALSE(canopy_speech_band_stddev_db(alternating_bins(6), 0.2, 100));
  // Each of these sections loses one sample and falls to five bins: a start of 0.2 drops the
  // sample at 0.1, and an end of 2.6 drops the one at exactly 2.6. The last section is empty.
  EXPECT_FALSE(canopy_speech_band_stddev_db(alternating_bins(6), 0, 2.6));
  EXPECT_FALSE(canopy_speech_band_stddev_db(alternating_bins(6), 5, 5));
}

// The analysis behind the commands: the paths below name no file, the
// engine is scripted.
common::Expected<CanopySpeechResult, std::string> speech(const std::string& path) {
  return detect_canopy_speech_using(path, run_step_in_place());
}
common::Expected<CanopySpeechBandResult, std::string> band(const std::string& path, std::optional<double> start) {
  return detect_canopy_speech_band_using(path, start, run_step_in_place());
}

class CanopySpeechCommands : public ::testing::Test {
 protected:
  // The scripted answers and recorded calls belong to the fake engine, not to the fixture, so each
  // test has to clear what an earlier one left.
  void SetUp() override { fake::reset(); }
};

// The length asked for is the smaller of the duration and 600. A duration of 0 does not stop this
// command: it asks for the full 600 s, whereas the band command abstains.
TEST_F(CanopySpeechCommands, SpeechAnalysesAtMostTheFirst600Seconds) {
  struct Case {
    double duration;
    double length;
  };
  for (const auto& c : {Case{1200, 600}, Case{42.5, 42.5}, Case{0, 600}}) {
    // only_call expects a single recorded call, so the calls of the previous case must be cleared
    // first.
    fake::reset();
    fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(c.duration));
    fake::script(fake::Entry::analyze_audio_energy, fake::Answer::with_text(json_of(curve(20, {{5, 7, kLoud}}))));
    const auto r = speech("/no/such/dir/clip.mp4");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->detection_method, "audio_energy_vad");
    const auto call = fake::only_call(fake::Entry::analyze_audio_energy);
    EXPECT_EQ(call.real(1), 0.0);
    EXPECT_EQ(call.real(2), c.length);
  }
}

TEST_F(CanopySpeechCommands, SpeechRepliesAndLogs) {
  // The single duration answer serves both calls below, while the list of energy answers is used
  // up in order, one for each call.
  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(30));
  fake::script(fake::Entry::analyze_audio_energy,
               {fake::Answer::with_text("[]"), fake::Answer::with_text(json_of(curve(20, {{5, 7, kLoud}})))});
  LogCapture log;
  const auto empty = speech("/a/b/empty.mp4");
  ASSERT_TRUE(empty);
  // The command reports an empty curve as "no_audio", not as the "no_speech" the rules return when
  // no sample is valid.
  EXPECT_EQ(common::to_json_text(*empty),
            R"({"speech_windows":[],"noise_floor":0.0,"samples_analyzed":0,"audio_present":false,"detection_method":"no_audio"})");
  EXPECT_TRUE(log.contains("info CANOPY-SPEECH empty.mp4 — no audio track / empty energy"));

  const auto found = speech("/a/b/talk.mp4");
  ASSERT_TRUE(found);
  EXPECT_TRUE(log.contains(
      "info CANOPY-SPEECH talk.mp4 — 1 window(s) over 200 frames (floor 0.0100, method audio_energy_vad)"));
}

// Scripting an entry again replaces its earlier answer, so each failure is set up just before the
// call that meets it.
TEST_F(CanopySpeechCommands, EngineAndParseFailuresAreErrors) {
  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(30));
  fake::script(fake::Entry::analyze_audio_energy, fake::Answer::null_text());
  EXPECT_EQ(speech("x.mp4").error(), "Audio analysis returned null");
  // This text is valid JSON, but the sample lacks its energy, so a missing field counts as a parse
  // failure too.
  fake::script(fake::Entry::analyze_audio_energy, fake::Answer::with_text(R"([{"timestamp":1}])"));
  // Searching backwards from position 0 tests for a prefix; the parser's own wording after it is
  // left open.
  EXPECT_EQ(speech("x.mp4").error().rfind("Failed to parse audio energy JSON: ", 0), 0u);
  fake::script(fake::Entry::analyze_audio_band_energy, fake::Answer::with_text("{"));
  EXPECT_EQ(band("x.mp4", 1.0).error().rfind("Failed to parse band audio energy JSON: ", 0), 0u);
}

// A given start is used when it is at least 0 and below the duration; otherwise the section starts
// at half the duration. The length is what remains, at most 600: starting at 100 of 2000 s leaves
// 1900, so 600 is asked for.
TEST_F(CanopySpeechCommands, BandSectionStartsAtHalfTheDurationUnlessGivenOne) {
  struct Case {
    const char* name;
    std::optional<double> given;
    double duration;
    double start;
    double length;
  };
  for (const auto& c : {Case{"missing", std::nullopt, 100, 50, 50}, Case{"negative", -3, 100, 50, 50},
                        Case{"NaN", kNaN, 100, 50, 50}, Case{"beyond", 100, 100, 50, 50},
                        Case{"negative zero", -0.0, 100, 0, 100}, Case{"given", 30, 100, 30, 70},
                        Case{"capped", 100, 2000, 100, 600}}) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(c.duration));
    // The bins begin at the expected start, because samples before the section are not counted and
    // the vote needs all six.
    fake::script(fake::Entry::analyze_audio_band_energy,
                 fake::Answer::with_text(json_of(alternating_bins(6, c.start))));
    const auto r = band("clip.mp4", c.given);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->canopy_start, c.start);
    // The equality above cannot tell -0.0 from 0.0, so the sign is checked separately; a kept sign
    // would show up in the JSON reply.
    EXPECT_FALSE(std::signbit(r->canopy_start));
    // The reported end is the full duration even in the capped case, where fewer seconds are
    // analysed.
    EXPECT_EQ(r->canopy_end, c.duration);
    const auto call = fake::only_call(fake::Entry::analyze_audio_band_energy);
    EXPECT_EQ(call.real(1), c.start);
    EXPECT_EQ(call.real(2), c.length);
    EXPECT_EQ(call.real(3), 250.0);
    EXPECT_EQ(call.real(4), 3000.0);
  }
}

TEST_F(CanopySpeechCommands, BandRepliesVoteAbstainAndNoAudio) {
  // Without a given start, 20 s of video puts the section at 10 to 20 s, which is why the scripted
  // bins start at 10.
  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(20));
  fake::script(fake::Entry::analyze_audio_band_energy,
               {fake::Answer::with_text(json_of(alternating_bins(6, 10))),
                fake::Answer::with_text(json_of(alternating_bins(5, 10))), fake::Answer::with_text("[]")});
  LogCapture log;
  const auto voted = band("/x/hand.mp4", std::nullopt);
  ASSERT_TRUE(voted);
  EXPECT_EQ(common::to_json_text(*voted),
            R"({"stddev_db":10.0,"is_handicam_vote":true,"threshold_db":2.4,"canopy_start":10.0,"canopy_end":20.0,"windows_analyzed":6,"audio_present":true,"detection_method":"speech_band_stddev"})");
  EXPECT_TRUE(log.contains("info CANOPY-SPEECH-BAND hand.mp4 — stddev 10.00 dB over 6 window(s) "
                           "[10.0..20.0s], threshold 2.4 → handicam_vote=true"));
  const auto few = band("/x/few.mp4", std::nullopt);
  ASSERT_TRUE(few);
  // Five bins are one too few for a deviation. Audio was present, though, so the reply differs
  // from the empty curve below.
  EXPECT_EQ(few->detection_method, "insufficient");
  EXPECT_TRUE(few->audio_present);
  EXPECT_FALSE(few->stddev_db);
  EXPECT_TRUE(log.contains("info CANOPY-SPEECH-BAND few.mp4 — too few windows, abstaining"));
  const auto none = band("/x/none.mp4", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->detection_method, "no_audio");
  EXPECT_FALSE(none->audio_present);
}

// Six bins alternating the levels of `quiet` and `loud`, one sample each.
std::vector<AudioEnergySample> two_level_bins(double quiet, double loud) {
  std::vector<AudioEnergySample> out;
  for (int i = 0; i < 6; ++i) out.push_back({10.0 + i * 0.5 + 0.1, i % 2 ? loud : quiet});
  return out;
}

double band_deviation(double quiet, double loud) {
  // Six bins meet the minimum, so the result holds a value and can be dereferenced for the
  // positive levels used here.
  return canopy_speech_band_stddev_db(two_level_bins(quiet, loud), 10.0, 20.0)->first;
}

// The vote needs a deviation strictly above the threshold. Testing that takes a deviation equal to
// the double 2.4, which rounding in the logarithm and root may skip for a given pair of levels,
// hence the search.
TEST_F(CanopySpeechCommands, BandDeviationOfExactly2Point4DbDoesNotVote) {
  // Levels 4.8 dB apart deviate by 2.4 dB; nudge both by a few ulps until the
  // computed deviation is exactly 2.4, then take the next level up.
  std::optional<std::pair<double, double>> at_threshold;
  double quiet = 1.0;
  for (int q = 0; q < 100 && !at_threshold; ++q, quiet = std::nextafter(quiet, 2.0)) {
    double loud = std::pow(10.0, 4.8 / 20.0);
    // Starting 300 steps below the ideal level lets the 600 steps of the next loop cover both
    // sides of it.
    for (int i = 0; i < 300; ++i) loud = std::nextafter(loud, 0.0);
    for (int i = 0; i < 600 && !at_threshold; ++i, loud = std::nextafter(loud, 10.0)) {
      if (band_deviation(quiet, loud) == 2.4) at_threshold = std::pair{quiet, loud};
    }
  }
  ASSERT_TRUE(at_threshold) << "no levels give exactly 2.4 dB";
  double above = at_threshold->second;
  while (band_deviation(at_threshold->first, above) <= 2.4) above = std::nextafter(above, 10.0);

  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(20));
  // The levels reach the command as JSON text, so the test relies on that text keeping every bit
  // of each double; losing one step would blur the two cases.
  fake::script(fake::Entry::analyze_audio_band_energy,
               {fake::Answer::with_text(json_of(two_level_bins(at_threshold->first, at_threshold->second))),
                fake::Answer::with_text(json_of(two_level_bins(at_threshold->first, above)))});
  const auto exact = band("/x/edge.mp4", 10.0);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->stddev_db, 2.4);
  EXPECT_FALSE(exact->is_handicam_vote);
  const auto over = band("/x/over.mp4", 10.0);
  ASSERT_TRUE(over) << over.error();
  EXPECT_EQ(over->stddev_db, 2.4);  // rounded; the vote uses the unrounded value
  EXPECT_TRUE(over->is_handicam_vote);
}

// No duration is scripted after the reset. The given start of 5.0 is then not used: both section
// bounds are 0.0 and the engine is never asked for band energy.
TEST_F(CanopySpeechCommands, BandAbstainsWithoutADuration) {
  LogCapture log;
  const auto r = band("/x/unknown.mp4", 5.0);
  ASSERT_TRUE(r);
  EXPECT_EQ(common::to_json_text(*r),
            R"({"stddev_db":null,"is_handicam_vote":false,"threshold_db":2.4,"canopy_start":0.0,"canopy_end":0.0,"windows_analyzed":0,"audio_present":false,"detection_method":"insufficient"})");
  EXPECT_TRUE(fake::calls(fake::Entry::analyze_audio_band_energy).empty());
  EXPECT_TRUE(log.contains("info CANOPY-SPEECH-BAND unknown.mp4 — unknown duration, abstaining"));
}

}  // namespace
}  // namespace sorvane::analysis
