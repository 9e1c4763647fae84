// The branding over the cinematic picture: where each part sits (as a
// table), and rendered files read back at full size — the logo's colour,
// the title band darkening towards the bottom, the name present only while
// the title card shows, and no overlay at all without logo or name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "branding_layout.h"
#include "cinematic_fixture.h"

namespace sorvane::engine::test {
namespace {

struct RectCase {
  const char* name;
  PixelRect rect;
  PixelRect expected;  // from the top-left corner
};

TEST(BrandingLayout, RectanglesInPixelRows) {
  const RectCase cases[] = {
      {"logo 400x100", logo_rect(400, 100), {1612.8, 967.2, 259.2, 64.8}},
      {"square logo", logo_rect(100, 100), {1807.2, 967.2, 64.8, 64.8}},
      {"tall logo", logo_rect(50, 100), {1839.6, 967.2, 32.4, 64.8}},
      {"title band", title_band_rect(), {0, 810, 1920, 270}},
      {"name", name_rect(), {76.8, 954.72, 1344, 60.48}},
      {"subtitle", subtitle_rect(), {76.8, 1020.6, 1344, 37.8}},
      {"closing band", closing_band_rect(), {0, 864, 1920, 216}},
      {"closing text", closing_text_rect(), {0, 991.44, 1920, 45.36}},
  };
  for (const RectCase& c : cases) {
    EXPECT_NEAR(c.rect.x, c.expected.x, 1e-6) << c.name;
    EXPECT_NEAR(c.rect.y, c.expected.y, 1e-6) << c.name;
    EXPECT_NEAR(c.rect.width, c.expected.width, 1e-6) << c.name;
    EXPECT_NEAR(c.rect.height, c.expected.height, 1e-6) << c.name;
  }
  // 48 pixels from the right and bottom edges.
  const PixelRect logo = logo_rect(400, 100);
  EXPECT_NEAR(1920 - logo.x - logo.width, 48, 1e-6);
  EXPECT_NEAR(1080 - logo.y - logo.height, 48, 1e-6);
}

TEST(BrandingLayout, SubtitleClosingLineAndFades) {
  EXPECT_EQ(subtitle_text("Skydive Test", "2026-12-17"), "Skydive Test  \u00B7  2026-12-17");
  EXPECT_EQ(subtitle_text("Skydive Test", ""), "Skydive Test");
  EXPECT_EQ(subtitle_text("", "2026-12-17"), "2026-12-17");
  EXPECT_EQ(subtitle_text("", ""), "");

  EXPECT_TRUE(wants_closing_line("DZ", 5.1, 0));
  EXPECT_FALSE(wants_closing_line("DZ", 5.0, 0));
  EXPECT_FALSE(wants_closing_line("DZ", 20, 1));
  EXPECT_FALSE(wants_closing_line("", 20, 0));

  const struct {
    double at, title, closing;
  } fades[] = {{0, 1, 0}, {3.0, 1, 0}, {3.25, 0.5, 0}, {3.5, 0, 0},
               {16.0, 0, 0}, {16.25, 0, 0.5}, {16.5, 0, 1}, {20, 0, 1}};
  for (const auto& f : fades) {
    EXPECT_NEAR(title_opacity(f.at), f.title, 1e-9) << f.at;
    EXPECT_NEAR(closing_opacity(f.at, 20), f.closing, 1e-9) << f.at;
  }
  // A short edit's closing line starts at 0.
  EXPECT_NEAR(closing_opacity(0.25, 3), 0.5, 1e-9);
}

// A flat grey picture, so anything drawn over it shows as a change.
std::string grey_clip(double seconds) {
  const std::string name = "grey_" + std::to_string(seconds) + ".mp4";
  return generated(name, "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x808080:s=320x180:r=30:d=" +
                             std::to_string(seconds) +
                             " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
                             " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest -f mp4 \"$OUT\"");
}

std::string red_logo() {
  return generated("logo_400x100.png",
                   "ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=400x100 -frames:v 1 -f image2 "
                   "-c:v png \"$OUT\"");
}

// One picture of the file at `seconds`, full size, RGB.
struct Rgb {
  std::vector<uint8_t> pixels;
  const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * 1920 + x) * 3; }
  double luma(int x, int y) const {
    const uint8_t* p = at(x, y);
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
  }
};
Rgb picture_at(const std::string& file, double seconds) {
  const std::string raw = file + "." + std::to_string(seconds) + ".rgb";
  run_command("ffmpeg -nostdin -v error -y -ss " + std::to_string(seconds) + " -i '" + file +
              "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  std::ifstream in(raw, std::ios::binary);
  Rgb rgb{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  EXPECT_EQ(rgb.pixels.size(), 1920u * 1080 * 3);
  rgb.pixels.resize(1920u * 1080 * 3);
  return rgb;
}

// Spread of the luma over a rectangle: text on a flat picture raises it.
double luma_spread(const Rgb& rgb, const PixelRect& r) {
  double sum = 0, squares = 0, n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      const double v = rgb.luma(x, y);
      sum += v;
      squares += v * v;
      ++n;
    }
  const double mean = sum / n;
  return std::sqrt(squares / n - mean * mean);
}

int32_t render_branded(const std::string& output, const char* logo, const char* name, const char* dropzone,
                       double seconds, native_progress_callback progress = nullptr) {
  const std::string clip = grey_clip(seconds);
  const std::string music = tone_music(seconds + 2);
  const char* clips[] = {clip.c_str()};
  const double starts[] = {0}, durations[] = {seconds};
  return native_render_sequence_branded(clips, starts, durations, 1, 0, 0, music.c_str(), 0, 1000,
                                        output.c_str(), false, logo, name, dropzone, "2026-12-17", nullptr,
                                        progress, -1, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, -1, 0, 0, 0,
                                        false, 0);
}

TEST(BrandedRender, LogoTitleCardAndClosingLine) {
  const std::string output = cinematic_test_folder() + "/branded.mp4";
  const std::string logo = red_logo();
  ASSERT_EQ(render_branded(output, logo.c_str(), "Alex Jumper", "Skydive Test", 9), 0);

  const Rgb early = picture_at(output, 1.0);
  // The title is gone at 3.5 s; the closing line is in from 5.5 s, before
  // the closing fade to black of the last 1.5 s.
  const Rgb late = picture_at(output, 4.2);
  const Rgb end = picture_at(output, 7.0);

  // The logo: red at 0.7 over grey for the whole video; the bands are
  // drawn above it and darken it while they show.
  for (const Rgb* rgb : {&early, &late, &end}) {
    const uint8_t* p = rgb->at(1742, 1000);
    EXPECT_GT(p[0], p[1] + 60);
    EXPECT_GT(p[0], p[2] + 60);
  }
  EXPECT_NEAR(late.at(1742, 1000)[0], 0.7 * 255 + 0.3 * 128, 12);
  // Beside the logo the picture is the clip's grey.
  EXPECT_NEAR(late.luma(1742, 940), 128, 10);

  // The band darkens towards the bottom (a column clear of text and logo).
  EXPECT_LT(early.luma(1500, 1075), early.luma(1500, 950) - 30);
  EXPECT_LT(early.luma(1500, 950), early.luma(1500, 815) - 15);
  EXPECT_NEAR(early.luma(1500, 815), 128, 10);
  EXPECT_NEAR(late.luma(1500, 1075), 128, 10);

  // The name and subtitle while the card shows, gone after it.
  EXPECT_GT(luma_spread(early, name_rect()), 20);
  EXPECT_GT(luma_spread(early, subtitle_rect()), 10);
  EXPECT_LT(luma_spread(late, name_rect()), 3);

  // The closing line: its band and centred text at the end.
  EXPECT_LT(end.luma(100, 1075), 100);
  EXPECT_GT(luma_spread(end, {760, 991, 400, 45}), 20);
  EXPECT_LT(luma_spread(late, {760, 991, 400, 45}), 3);
}

TEST(BrandedRender, NothingDrawnWithoutLogoOrName) {
  const std::string output = cinematic_test_folder() + "/plain.mp4";
  // A dropzone name alone draws nothing; a missing logo is no logo.
  ASSERT_EQ(render_branded(output, "/nonexistent/logo.png", "", "Skydive Test", 6), 0);
  for (double at : {1.0, 4.0}) {
    const Rgb rgb = picture_at(output, at);
    EXPECT_LT(luma_spread(rgb, {0, 800, 1920, 280}), 3) << at;
    EXPECT_NEAR(rgb.luma(1742, 1000), 128, 10) << at;
  }
}

TEST(BrandedRender, UnloadableLogoIsLeftOutAndNameStillDrawn) {
  const std::string folder = cinematic_test_folder();
  const std::string not_an_image = folder + "/logo.png";
  std::ofstream(not_an_image) << "not a picture";
  const std::string output = folder + "/named.mp4";
  ASSERT_EQ(render_branded(output, not_an_image.c_str(), "Alex Jumper", "", 6, 0), 0);
  const Rgb early = picture_at(output, 1.0);
  EXPECT_NEAR(early.luma(1742, 1000), early.luma(1500, 1000), 6);
  EXPECT_GT(luma_spread(early, name_rect()), 20);
  // No dropzone name and a date: the subtitle is the date alone, still drawn.
  EXPECT_GT(luma_spread(early, subtitle_rect()), 10);
}

void cancel_on_progress(float) { native_cancel_export(); }

TEST(BrandedRender, CancelGivesItsCodeAndLeavesNoFile) {
  const std::string output = cinematic_test_folder() + "/cancelled.mp4";
  EXPECT_EQ(render_branded(output, red_logo().c_str(), "Alex Jumper", "Skydive Test", 6, &cancel_on_progress), -6);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace sorvane::engine::test
