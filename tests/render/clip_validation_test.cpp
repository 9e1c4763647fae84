/*
 * Checks the tests a clip list must pass before rendering and the exact wording of each refusal.
 * validate_clip_trim judges one pair of trim values, and the two list validators go through the
 * clips in order and stop at the first failure, naming the clip by its zero-based index. Within a
 * clip the trim comes first, then the crop centre for vertical clips, then the path on disk. An
 * empty optional means that everything passed.
 */
#include "render/clip_validation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "../support/temp_folder.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The order is finite values, then a positive length, then a start that is not negative. Changing
// it would change which message a clip with several faults gets.
TEST(ValidateClipTrim, FirstFailingTestWins) {
  struct Case {
    double in;
    double out;
    std::string refusal;  // "" passes
  };
  // Amounts are printed with two decimals and exact ties go to the even digit: 6.125 becomes 6.12
  // and the length 5.0 - 6.125 = -1.125 becomes -1.12. The start -0.001 rounds to zero but keeps
  // its sign, and is still refused because the unrounded value is tested.
  const Case cases[] = {
      {0.0, 8.0, ""},
      {2.5, 2.75, ""},
      {kNaN, 4.0, "Clip 3 has non-finite trim values: in=NaN, out=4.0"},
      {-kInf, kInf, "Clip 3 has non-finite trim values: in=-inf, out=inf"},
      {2.0, kNaN, "Clip 3 has non-finite trim values: in=2.0, out=NaN"},
      {5.0, 5.0, "Clip 3 has invalid trim range: in=5.00, out=5.00 (duration=0.00)"},
      {6.125, 5.0, "Clip 3 has invalid trim range: in=6.12, out=5.00 (duration=-1.12)"},
      // The range test passes before the start is checked.
      {-1.0, 4.0, "Clip 3 has negative trim_in: -1.00"},
      {-0.001, 4.0, "Clip 3 has negative trim_in: -0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const auto refusal = validate_clip_trim(3, c.in, c.out);
    if (c.refusal.empty()) {
      // The message is dereferenced only when the expectation fails, which is when a refusal
      // exists.
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      EXPECT_EQ(refusal.value_or(""), c.refusal);
    }
  }
  // Finite ends whose distance overflows.
  const auto overflow = validate_clip_trim(0, -1.5e308, 1.5e308);
  // 1.5e308 - (-1.5e308) exceeds the largest double and becomes infinity. The length is therefore
  // tested as well as the two ends, and this happens before the negative start is looked at.
  ASSERT_TRUE(overflow);
  EXPECT_NE(overflow->find("(duration=inf)"), std::string::npos);
}

class ClipInputs : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so the paths already exist as values
  // here. gone.mp4 is never created, which leaves the second link without a target.
  ClipInputs() {
    std::ofstream(clip) << "video";
    fs::create_directory(folder);
    fs::create_symlink(clip, link_to_clip);
    fs::create_symlink(folder / "gone.mp4", dangling_link);
  }
  // Must stay the first member, since the initialisers of the paths below use it.
  testing::TempFolder temp;
  fs::path clip = temp.path() / "clip.mp4";
  // Named like a video, so that only the file type can tell it from a clip.
  fs::path folder = temp.path() / "folder.mp4";
  fs::path link_to_clip = temp.path() / "link.mp4";
  fs::path dangling_link = temp.path() / "dangling.mp4";
};

TEST_F(ClipInputs, EachClipInOrderFirstFailureEnds) {
  const std::string good = clip.string();
  struct Case {
    std::vector<ClipInfo> clips;
    std::string refusal;
  };
  // A link to a regular file passes, and so does an empty list. Blank paths include those made of
  // Unicode spaces. The NUL case gives its length, 5, explicitly, because a plain literal would
  // end at the NUL and name the good clip.
  const std::vector<Case> cases = {
      {{{good, 0, 5, std::nullopt}, {link_to_clip.string(), 1, 2, "intro"}}, ""},
      {{}, ""},
      {{{good, 0, 5, std::nullopt}, {"  \t ", 0, 5, std::nullopt}}, "Clip 1 has empty input path"},
      {{{"\u3000\u00a0", 0, 5, std::nullopt}}, "Clip 0 has empty input path"},
      {{{folder.string(), 0, 5, std::nullopt}}, "Clip 0 input path is not a file: " + folder.string()},
      {{{good, 0, 5, std::nullopt}, {(temp.path() / "missing.mp4").string(), 0, 5, std::nullopt}},
       "Clip 1 input file not found: " + (temp.path() / "missing.mp4").string()},
      {{{dangling_link.string(), 0, 5, std::nullopt}}, "Clip 0 input file not found: " + dangling_link.string()},
      // A path under a regular file cannot be read either.
      {{{good + "/inner.mp4", 0, 5, std::nullopt}}, "Clip 0 input file not found: " + good + "/inner.mp4"},
      // Not the file named by the text before the NUL.
      {{{good + std::string("\0.txt", 5), 0, 5, std::nullopt}},
       "Clip 0 input file not found: " + good + std::string("\0.txt", 5)},
      // The path is used as sent: surrounding blanks are part of the name.
      {{{" " + good, 0, 5, std::nullopt}}, "Clip 0 input file not found:  " + good},
      // The trim is checked before the path.
      {{{"", 4, 4, std::nullopt}}, "Clip 0 has invalid trim range: in=4.00, out=4.00 (duration=0.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    EXPECT_EQ(validate_clip_inputs(c.clips).value_or(""), c.refusal);
  }
}

TEST_F(ClipInputs, VerticalClipsCheckTheCropCentreAfterTheTrim) {
  const std::string good = clip.string();
  struct Case {
    std::optional<double> crop_center_x;
    std::string path;
    std::string refusal;
  };
  // Both ends of 0 to 1 are allowed. The refused value is printed unrounded, as 1.0001 shows,
  // where two decimals would give 1.00 and hide the reason. The case with 1.5 and an empty path
  // shows that the crop centre is checked before the path.
  const Case cases[] = {
      {std::nullopt, good, ""},
      {0.0, good, ""},
      {1.0, good, ""},
      {1.0001, good, "Clip 0 has invalid crop_center_x: 1.0001 (expected 0..=1)"},
      {2.0, good, "Clip 0 has invalid crop_center_x: 2.0 (expected 0..=1)"},
      {-0.5, good, "Clip 0 has invalid crop_center_x: -0.5 (expected 0..=1)"},
      {kNaN, good, "Clip 0 has invalid crop_center_x: NaN (expected 0..=1)"},
      {kInf, good, "Clip 0 has invalid crop_center_x: inf (expected 0..=1)"},
      {1.5, "", "Clip 0 has invalid crop_center_x: 1.5 (expected 0..=1)"},
      {0.5, " ", "Clip 0 has empty input path"},
      {0.5, folder.string(), "Clip 0 input path is not a file: " + folder.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const std::vector<VerticalClipInfo> clips = {{c.path, 0, 8, std::nullopt, c.crop_center_x}};
    EXPECT_EQ(validate_vertical_clip_inputs(clips).value_or(""), c.refusal);
  }
  // Clip 0 passes, and clip 1 breaks both the trim and the crop rule; the trim is the one
  // reported.
  const std::vector<VerticalClipInfo> bad_trim = {{good, 0, 8, std::nullopt, 0.5}, {good, -1, 3, std::nullopt, 7.0}};
  EXPECT_EQ(validate_vertical_clip_inputs(bad_trim).value_or(""), "Clip 1 has negative trim_in: -1.00");
}

}  // namespace
}  // namespace sorvane::render
