/*
 * Checks the media queries from both sides: what a caller gets back, and what the engine was
 * handed or given to free. A typical test scripts the fake engine's answer for an entry, calls the
 * query, then compares the result with exact values or texts and looks up the recorded call. The
 * fake's state outlives a test, so the tests that reach it build on FakeEngineTest, which resets
 * it around each one. The filmstrip tests also need real files, because the answer depends on what
 * is on disk after the engine ran.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "native/filmstrip_frames.h"
#include "native/media_queries.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

using namespace std::string_literals;
using fake::Entry;
namespace fs = std::filesystem;

using MediaQueries = FakeEngineTest;

// A set value means success and leaves error unused; std::nullopt means the query must fail with
// exactly this error.
struct MetadataCase {
  std::string json;
  std::optional<VideoMetadata> value;
  std::string error;
};

TEST_F(MediaQueries, MetadataIsReadCheckedAndReleasedOnce) {
  // Key order and an unknown key such as rotation make no difference, and an fps of 0 is read as
  // 30. Duration is checked before the video track, so the row with -2 and no video reports the
  // duration. Width 4294967295 is the largest u32 and passes; one more fails. Columns count from 1
  // and point to the last character read: in the row without fps the closing brace is character
  // 63, and for width -1 the digit is character 46.
  const MetadataCase cases[] = {
      {R"({"duration": 12.5, "has_video": true, "width": 1920, "height": 1080, "fps": 59.94})",
       VideoMetadata{12.5, true, 1920, 1080, 59.94}, ""},
      {R"({"fps": 0, "height": 1080, "width": 1920, "has_video": true, "duration": 12.5})",
       VideoMetadata{12.5, true, 1920, 1080, 30.0}, ""},
      {R"({"duration": 3, "has_video": true, "width": 4294967295, "height": 1, "fps": 25,
           "rotation": 90})",
       VideoMetadata{3.0, true, 4294967295u, 1, 25.0}, ""},
      {R"({"duration": 0, "has_video": true, "width": 1920, "height": 1080, "fps": 30})",
       std::nullopt, "Video has no readable duration"},
      {R"({"duration": -2, "has_video": false, "width": 0, "height": 0, "fps": 0})", std::nullopt,
       "Video has no readable duration"},
      {R"({"duration": 5, "has_video": true, "width": 0, "height": 1080, "fps": 30})",
       std::nullopt, "File has no readable video track"},
      {R"({"duration": 5, "has_video": false, "width": 640, "height": 480, "fps": 30})",
       std::nullopt, "File has no readable video track"},
      {R"({"duration": 5, "has_video": true, "width": 640, "height": 480})", std::nullopt,
       "Failed to parse video metadata: missing field `fps` at line 1 column 63"},
      {R"({"duration": 5, "duration": 6, "has_video": true, "width": 1, "height": 1, "fps": 1})",
       std::nullopt, "Failed to parse video metadata: duplicate field `duration` at line 1 column 26"},
      {R"({"duration": 5, "has_video": true, "width": -1, "height": 1, "fps": 1})", std::nullopt,
       "Failed to parse video metadata: invalid value: integer `-1`, expected u32 at line 1 "
       "column 46"},
      {R"({"duration": 5, "has_video": true, "width": 1.5, "height": 1, "fps": 1})",
       std::nullopt, "Failed to parse video metadata: invalid type: floating point `1.5`, "
                     "expected u32 at line 1 column 47"},
      {R"({"duration": 5, "has_video": true, "width": 4294967296, "height": 1, "fps": 1})",
       std::nullopt,
       "Failed to parse video metadata: invalid value: integer `4294967296`, expected u32 "
       "at line 1 column 54"},
  };
  // The freed count is not reset inside the loop, so it has to rise by one per row, for rejected
  // texts as well as accepted ones. An early return on a parse error that skipped the release
  // would show here.
  int handed_out = 0;
  for (const MetadataCase& c : cases) {
    SCOPED_TRACE(c.json);
    fake::script(Entry::get_video_metadata_json, fake::Answer::with_text(c.json));
    const Result<VideoMetadata> metadata = get_video_metadata("/clips/a.mp4");
    if (c.value) {
      ASSERT_TRUE(metadata.has_value()) << metadata.error();
      EXPECT_EQ(*metadata, *c.value);
    } else {
      ASSERT_FALSE(metadata.has_value());
      EXPECT_EQ(metadata.error(), c.error);
    }
    ++handed_out;
    EXPECT_EQ(fake::strings_freed(), handed_out);
  }
  EXPECT_EQ(fake::bad_frees(), 0);
}

TEST_F(MediaQueries, NoMetadataTextIsAFailureWithNothingToRelease) {
  fake::script(Entry::get_video_metadata_json, fake::Answer::null_text());
  EXPECT_EQ(get_video_metadata("/clips/a.mp4").error(), "Failed to get video metadata");
  EXPECT_EQ(fake::strings_freed(), 0);
  EXPECT_EQ(fake::bad_frees(), 0);
}

TEST_F(MediaQueries, OnlyANegativeDurationIsAFailure) {
  // The four answers are used up in order, one per call, so the checks below cannot be reordered.
  // NaN comes back as a success: it is not below zero, since NaN < 0 is false.
  fake::script(Entry::get_video_duration,
               {fake::Answer::with_real(0.0), fake::Answer::with_real(-1.0),
                fake::Answer::with_real(std::numeric_limits<double>::quiet_NaN()),
                fake::Answer::with_real(61.2)});
  EXPECT_EQ(*get_video_duration("/a.mp4"), 0.0);
  EXPECT_EQ(get_video_duration("/a.mp4").error(), "Failed to get video duration");
  EXPECT_TRUE(std::isnan(*get_video_duration("/a.mp4")));
  EXPECT_EQ(*get_video_duration("/a.mp4"), 61.2);
}

TEST_F(MediaQueries, AudioEnergyTextsComeBackUnchangedAndAreReleasedOnce) {
  const std::string samples = R"([{"timestamp":0.1,"rms_energy":0.0123}])";
  fake::script(Entry::analyze_audio_energy, fake::Answer::with_text(samples));
  fake::script(Entry::analyze_audio_band_energy, fake::Answer::with_text("[]"));
  EXPECT_EQ(*analyze_audio_energy("/a.mp4", 0.0, 30.0), samples);
  EXPECT_EQ(*analyze_audio_band_energy("/a.mp4", 40.0, 600.0, 250.0, 3000.0), "[]");
  EXPECT_EQ(fake::strings_freed(), 2);

  // Indexes count the path as argument 0, so the first number sits at 1.
  const fake::Call band = fake::only_call(Entry::analyze_audio_band_energy);
  EXPECT_EQ(band.text(0), "/a.mp4"s);
  EXPECT_EQ(band.real(1), 40.0);
  EXPECT_EQ(band.real(2), 600.0);
  EXPECT_EQ(band.real(3), 250.0);
  EXPECT_EQ(band.real(4), 3000.0);

  // Scripting again replaces the earlier answers, which would otherwise repeat.
  fake::script(Entry::analyze_audio_energy, fake::Answer::null_text());
  fake::script(Entry::analyze_audio_band_energy, fake::Answer::null_text());
  EXPECT_EQ(analyze_audio_energy("/a.mp4", 0, 1).error(), "Audio analysis returned null");
  EXPECT_EQ(analyze_audio_band_energy("/a.mp4", 0, 1, 250, 3000).error(),
            "Band audio analysis returned null");
  EXPECT_EQ(fake::strings_freed(), fake::strings_handed_out());
  EXPECT_EQ(fake::bad_frees(), 0);
}

TEST_F(MediaQueries, QrPayloadsAreReadFromTheZeroFilledBuffer) {
  // 2046 bytes leave room for a terminating NUL in the 2048-byte buffer checked below.
  const std::string longest(2046, 'q');
  // The last literal is split because \xff1 would be read as one hex escape that is too large for
  // a char.
  fake::script(Entry::detect_qr,
               {fake::Answer::qr_payload(longest, 2046), fake::Answer::qr_payload("", 0),
                fake::Answer::qr_payload("SORVANE:c\xff" "1", 3)});
  // The first * opens the Result and the second the optional inside it; an image without a code is
  // a success that holds std::nullopt.
  EXPECT_EQ(**detect_qr_in_image("/p/a.jpg"), longest);
  EXPECT_EQ(*detect_qr_in_image("/p/a.jpg"), std::nullopt) << "an empty payload is no code";
  // The count the engine returns is not used: the buffer holds the payload.
  EXPECT_EQ(**detect_qr_in_image("/p/a.jpg"), "SORVANE:c\xEF\xBF\xBD" "1");

  const fake::Call image = fake::calls(Entry::detect_qr).front();
  EXPECT_EQ(image.text(0), "/p/a.jpg"s);
  EXPECT_EQ(image.integer(2), 2048);

  fake::script(Entry::detect_qr_in_video, fake::Answer::qr_payload("SORVANE:42", 10));
  EXPECT_EQ(**detect_qr_in_video("/c/a.mp4", 4.5), "SORVANE:42");
  const fake::Call video = fake::only_call(Entry::detect_qr_in_video);
  EXPECT_EQ(video.integer(2), 2048);
  EXPECT_EQ(video.real(3), 4.5);
}

TEST_F(MediaQueries, ThumbnailArgumentsFollowTheEnginesOrder) {
  ASSERT_TRUE(generate_thumbnail("/c/a.mp4", "/t/a.jpg", 320, 1.0).has_value());
  const fake::Call call = fake::only_call(Entry::generate_thumbnail);
  EXPECT_EQ(call.text(0), "/c/a.mp4"s);
  EXPECT_EQ(call.text(1), "/t/a.jpg"s);
  EXPECT_EQ(call.real(2), 1.0);
  EXPECT_EQ(call.integer(3), 320);
}

// Wrapping the query in a function lets different argument lists and result types share one table.
struct QueryRefusal {
  std::string name;
  std::function<std::string()> run;
};

void PrintTo(const QueryRefusal& refusal, std::ostream* out) { *out << refusal.name; }

template <typename T>
std::string error_of(const Result<T>& result) {
  return result ? "" : result.error();
}

class QueryRefusals : public FakeEngineTest, public ::testing::WithParamInterface<QueryRefusal> {};

// Each refused path has seven bytes before its NUL, so one expected text serves all rows. The
// empty call list covers every entry, not just the one the query would use.
TEST_P(QueryRefusals, APathWithANulNeverReachesTheEngine) {
  EXPECT_EQ(GetParam().run(), "nul byte found in provided data at position: 7");
  EXPECT_TRUE(fake::calls().empty());
}

// The first thumbnail row has a NUL in both paths. The output alone would give position 2, so the
// expected 7 shows that the video path is checked first. The names become part of the test names,
// so they have to be unique and keep to letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllQueries, QueryRefusals,
    ::testing::Values(
        QueryRefusal{"metadata", [] { return error_of(get_video_metadata("/clips/\0"s)); }},
        QueryRefusal{"duration", [] { return error_of(get_video_duration("/clips/\0"s)); }},
        QueryRefusal{"thumbnail_video_first",
                     [] { return error_of(generate_thumbnail("/clips/\0"s, "/t\0"s, 320, 1)); }},
        QueryRefusal{"thumbnail_output",
                     [] { return error_of(generate_thumbnail("/c", "/thumbs\0"s, 320, 1)); }},
        QueryRefusal{"filmstrip_folder",
                     [] { return error_of(generate_filmstrip("/c", "/strips\0"s, 3, 160)); }},
        QueryRefusal{"qr_image", [] { return error_of(detect_qr_in_image("/photos\0"s)); }},
        QueryRefusal{"qr_video", [] { return error_of(detect_qr_in_video("/videos\0"s, 1)); }},
        QueryRefusal{"audio", [] { return error_of(analyze_audio_energy("/media/\0"s, 0, 1)); }},
        QueryRefusal{"band",
                     [] { return error_of(analyze_audio_band_energy("/media/\0"s, 0, 1, 2, 3)); }}),
    [](const ::testing::TestParamInfo<QueryRefusal>& info) { return info.param.name; });

// A filmstrip folder of its own per test.
class Filmstrip : public FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and folder_
    // can be taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "sorvane-filmstrip-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(folder_);
    // This override replaces the base version, so the call is needed to take the log sink out and
    // reset the fake.
    FakeEngineTest::TearDown();
  }

  // The listing tests rely on the file's existence and name, so the content need not be a real
  // image.
  void write_frame(int32_t index) const {
    std::ofstream(folder_ / filmstrip_frame_name(index)) << "jpeg";
  }
  std::string frame(int32_t index) const { return (folder_ / filmstrip_frame_name(index)).string(); }

  // The engine writes the frames `written` and reports how many.
  fake::Answer engine_writes(std::vector<int32_t> written) const {
    // The code is the number of frames: {0, 2} answers 2.
    fake::Answer answer = fake::Answer::with_code(static_cast<int32_t>(written.size()));
    // The list is copied because the effect runs later, inside the engine call, when the parameter
    // is gone. The fixture is held by pointer, so the effect must not run after the test has
    // ended.
    answer.effect = [this, written](const fake::Call&) {
      for (int32_t index : written) write_frame(index);
    };
    return answer;
  }

  fs::path folder_;
};

// The count 2 is not enough to build the list: taking the first two names would give frames 0 and
// 1, but 0 and 2 exist.
TEST_F(Filmstrip, ListsTheRequestedFramesThatExistAfterTheEngineRan) {
  fake::script(Entry::generate_filmstrip, engine_writes({0, 2}));
  const auto frames = generate_filmstrip("/c/a.mp4", folder_.string(), 3, 160);
  ASSERT_TRUE(frames.has_value());
  EXPECT_EQ(*frames, (std::vector<std::string>{frame(0), frame(2)}));
  const fake::Call call = fake::only_call(Entry::generate_filmstrip);
  EXPECT_EQ(call.text(0), "/c/a.mp4"s);
  EXPECT_EQ(call.text(1), folder_.string());
  EXPECT_EQ(call.integer(2), 3);
  EXPECT_EQ(call.integer(3), 160);
}

// Two shortcuts fail on this case: stopping at the first gap gives frame 0 alone, and trying as
// many names as the count of 3 finds frames 0 and 2 but misses 3.
TEST_F(Filmstrip, AFrameSkippedBeforeTheLastDoesNotHideTheLaterOnes) {
  // Four requested, the second failed: the engine reports 3 written.
  fake::script(Entry::generate_filmstrip, engine_writes({0, 2, 3}));
  EXPECT_EQ(*generate_filmstrip("/c/a.mp4", folder_.string(), 4, 160),
            (std::vector<std::string>{frame(0), frame(2), frame(3)}));
}

// Frame 1 is left from before and this run does not write it. It would be listed as new unless the
// query removed frames 0 to 2 before the engine call; removing them afterwards would take the new
// frames too.
TEST_F(Filmstrip, FramesOfAnEarlierRunAreNeverAnsweredAsNew) {
  for (int32_t index : {0, 1, 2, 9}) write_frame(index);
  fake::script(Entry::generate_filmstrip, engine_writes({0, 2}));
  EXPECT_EQ(*generate_filmstrip("/c/b.mp4", folder_.string(), 3, 160),
            (std::vector<std::string>{frame(0), frame(2)}));
  EXPECT_TRUE(fs::exists(frame(9))) << "only the requested names are cleared";
}

TEST_F(Filmstrip, AFailedRunAnswersItsCode) {
  fake::script(Entry::generate_filmstrip, fake::Answer::with_code(-1));
  EXPECT_EQ(generate_filmstrip("/c/a.mp4", folder_.string(), 3, 160).error(),
            "Filmstrip generation failed with code: -1");
}

// Four digits are a minimum: 239 gets one zero, while 12345 keeps all five digits and is not cut.
TEST(FilmstripFrameName, PadsToFourDigits) {
  EXPECT_EQ(filmstrip_frame_name(0), "frame_0000.jpg");
  EXPECT_EQ(filmstrip_frame_name(239), "frame_0239.jpg");
  EXPECT_EQ(filmstrip_frame_name(12345), "frame_12345.jpg");
}

}  // namespace
}  // namespace sorvane::native::testing
