// Every engine operation's codes through the bridge, against the texts the
// commands answer with.
#include <functional>
#include <string>

#include "native/media_queries.h"
#include "native/render_operations.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

// Runs one operation with ordinary arguments; answers "" on success.
using Operation = std::function<std::string()>;

// Folds a Result into one string so that operations with different value types fit the same table.
// The value is dropped and "" stands for success, so a failure with an empty message would look
// like success here.
template <typename T>
std::string error_of(const Result<T>& result) {
  return result ? "" : result.error();
}

const std::vector<ClipInfo> kClips{{"/clips/a.mp4", 1.0, 4.0}, {"/clips/b.mp4", 0.0, 3.0}};

// Sets three fields and leaves the others at their defaults. kWithMusic and kBranded both start
// from it, so a difference in their texts comes from the operation and not from the input.
MusicRender music_render() {
  MusicRender render;
  render.clips = kClips;
  render.music_path = "/music/song.mp3";
  render.output_path = "/renders/out.mp4";
  return render;
}

// The operations are named constants because CodeCase keeps a pointer to them; a temporary would
// be gone by the time the test body runs.
const Operation kExport = [] {
  return error_of(export_video("/clips/a.mp4", "/renders/out.mp4", 1.0, 2.0, false));
};
const Operation kSequence = [] { return error_of(render_sequence(kClips, "/r/o.mp4", false)); };
const Operation kWithMusic = [] { return error_of(render_sequence_with_music(music_render())); };
const Operation kBranded = [] {
  return error_of(render_sequence_branded(music_render(), BrandingInfo{}));
};
const Operation kVerticalReel = [] {
  return error_of(render_vertical_reel("/clips/a.mp4", std::nullopt, "/r/v.mp4", 0, 5, 0));
};
const Operation kVerticalSequence = [] {
  return error_of(render_vertical_sequence(kClips, {0.5, 0.5}, std::nullopt, "/r/v.mp4", 0));
};
const Operation kThumbnail = [] {
  return error_of(generate_thumbnail("/clips/a.mp4", "/t/a.jpg", 320, 1.0));
};
// The scripted answer writes no frames, so code 0 leaves nothing to list. Its row still expects
// "", which makes an empty list a success and not an error.
const Operation kFilmstrip = [] {
  return error_of(generate_filmstrip("/clips/a.mp4", "/nonexistent/strip", 3, 160));
};
// Code 0 is scripted without a payload. error_of looks at the Result and not at the optional
// inside it, so finding no code also passes as success.
const Operation kQrImage = [] { return error_of(detect_qr_in_image("/photos/a.jpg")); };
const Operation kQrVideo = [] { return error_of(detect_qr_in_video("/clips/a.mp4", 2.0)); };

// One table row. Entry and operation have to match: if they differ, the code is scripted for a
// function that the operation does not call, and the call count in the test is 0 instead of 1.
struct CodeCase {
  fake::Entry entry;
  const Operation* operation;
  int32_t code;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the row in its output;
// without it the struct would be printed as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* out) {
  *out << fake::entry_name(c.entry) << " " << c.code;
}

// Each row is a test of its own, so FakeEngineTest resets the fake between rows and a scripted
// code cannot carry over to the next.
class EngineCodes : public FakeEngineTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(EngineCodes, MapToTheOperationsText) {
  const CodeCase& c = GetParam();
  fake::script(c.entry, fake::Answer::with_code(c.code));
  EXPECT_EQ((*c.operation)(), c.text);
  // Exactly one call shows that the text came from the scripted code: an operation that refused
  // its arguments early would leave 0 calls, and one that retried would leave more.
  EXPECT_EQ(fake::calls(c.entry).size(), 1u);
}

using E = fake::Entry;
// The same number means different things per operation, so the mappings cannot be merged. Code -3
// is "Export failed" for export_video, "Failed to create export session" for render_sequence and
// "Failed to load music file" with music. That extra music step moves the later codes by one:
// cancelling is -5 without music and -6 with it. Rows past the known codes, such as -6 for
// export_video, check that the fallback text carries the number. Positive rows such as 3 check
// that success there means 0 and not merely "not negative".
INSTANTIATE_TEST_SUITE_P(
    AllOperations, EngineCodes,
    ::testing::Values(
        CodeCase{E::export_video, &kExport, 0, ""},
        CodeCase{E::export_video, &kExport, -1, "Composition error"},
        CodeCase{E::export_video, &kExport, -2, "Failed to create export session"},
        CodeCase{E::export_video, &kExport, -3, "Export failed"},
        CodeCase{E::export_video, &kExport, -4, "Export cancelled"},
        CodeCase{E::export_video, &kExport, -5, "Unknown export error: -5"},
        CodeCase{E::export_video, &kExport, -6, "Unknown export error: -6"},
        CodeCase{E::export_video, &kExport, 3, "Unknown export error: 3"},
        CodeCase{E::render_sequence, &kSequence, 0, ""},
        CodeCase{E::render_sequence, &kSequence, -1, "Failed to create composition video track"},
        CodeCase{E::render_sequence, &kSequence, -2, "Failed to insert clip into composition"},
        CodeCase{E::render_sequence, &kSequence, -3, "Failed to create export session"},
        CodeCase{E::render_sequence, &kSequence, -4, "Sequence export failed"},
        CodeCase{E::render_sequence, &kSequence, -5, "Export cancelled"},
        CodeCase{E::render_sequence, &kSequence, -6, "Unknown sequence render error: -6"},
        CodeCase{E::render_sequence, &kSequence, -9, "Unknown sequence render error: -9"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, 0, ""},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -1,
                 "Failed to create composition video track"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -2,
                 "Failed to insert clip into composition"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -3, "Failed to load music file"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -4,
                 "Failed to create export session"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -5, "Sequence export failed"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -6, "Export cancelled"},
        CodeCase{E::render_sequence_with_music, &kWithMusic, -7,
                 "Unknown sequence render error: -7"},
        CodeCase{E::render_sequence_branded, &kBranded, 0, ""},
        CodeCase{E::render_sequence_branded, &kBranded, -1,
                 "Failed to create composition video track"},
        CodeCase{E::render_sequence_branded, &kBranded, -2,
                 "Failed to insert clip into composition"},
        CodeCase{E::render_sequence_branded, &kBranded, -3, "Failed to load music file"},
        CodeCase{E::render_sequence_branded, &kBranded, -4, "Failed to create export session"},
        CodeCase{E::render_sequence_branded, &kBranded, -5, "Branded export failed"},
        CodeCase{E::render_sequence_branded, &kBranded, -6, "Export cancelled"},
        CodeCase{E::render_sequence_branded, &kBranded, -7, "Unknown branded render error: -7"},
        CodeCase{E::render_vertical_reel, &kVerticalReel, 0, ""},
        CodeCase{E::render_vertical_reel, &kVerticalReel, -5,
                 "Vertical reel export failed with code: -5"},
        CodeCase{E::render_vertical_reel, &kVerticalReel, 2,
                 "Vertical reel export failed with code: 2"},
        CodeCase{E::render_vertical_sequence, &kVerticalSequence, 0, ""},
        CodeCase{E::render_vertical_sequence, &kVerticalSequence, -7,
                 "Vertical sequence export failed with code: -7"},
        CodeCase{E::render_vertical_sequence, &kVerticalSequence, -1,
                 "Vertical sequence export failed with code: -1"},
        CodeCase{E::generate_thumbnail, &kThumbnail, 0, ""},
        CodeCase{E::generate_thumbnail, &kThumbnail, -1, "Failed to generate thumbnail"},
        CodeCase{E::generate_thumbnail, &kThumbnail, -2, "Failed to save thumbnail image"},
        CodeCase{E::generate_thumbnail, &kThumbnail, -3, "Unknown thumbnail error: -3"},
        CodeCase{E::generate_thumbnail, &kThumbnail, 7, "Unknown thumbnail error: 7"},
        CodeCase{E::generate_filmstrip, &kFilmstrip, 0, ""},
        CodeCase{E::generate_filmstrip, &kFilmstrip, -1,
                 "Filmstrip generation failed with code: -1"},
        CodeCase{E::detect_qr, &kQrImage, 0, ""},
        CodeCase{E::detect_qr, &kQrImage, -1, "Failed to load image for QR detection"},
        CodeCase{E::detect_qr, &kQrImage, -2, "QR code too long for buffer"},
        CodeCase{E::detect_qr, &kQrImage, -3, "QR detection failed"},
        CodeCase{E::detect_qr, &kQrImage, -4, "Unknown QR detection error: -4"},
        CodeCase{E::detect_qr_in_video, &kQrVideo, 0, ""},
        CodeCase{E::detect_qr_in_video, &kQrVideo, -1, "QR detection in video failed: -1"},
        CodeCase{E::detect_qr_in_video, &kQrVideo, -2, "QR detection in video failed: -2"}));

}  // namespace
}  // namespace sorvane::native::testing
