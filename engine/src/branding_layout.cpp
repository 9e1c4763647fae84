/*
 * Computes the places, texts and opacities of the branding from fixed design measures, keeping no
 * state. Rectangles go through from_bottom and fades through ramp.
 */
#include "branding_layout.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

// A rectangle given from the bottom-left corner, turned to rows from the top.
PixelRect from_bottom(double x, double y, double width, double height) {
  // The top edge is what remains above the box: the name box gives 1080 - 64.8 - 60.48 = 954.72.
  return {x, kBrandingHeight - y - height, width, height};
}

constexpr double kLogoHeight = 64.8;
constexpr double kLogoMargin = 48;
constexpr double kFadeSeconds = 0.5;

double ramp(double seconds, double begin) { return std::clamp((seconds - begin) / kFadeSeconds, 0.0, 1.0); }

}  // namespace

PixelRect logo_rect(int image_width, int image_height) {
  // A 200 x 100 image becomes 129.6 wide, with its left edge at 1742.4. The height must not be
  // zero.
  const double width = kLogoHeight * image_width / image_height;
  return from_bottom(kBrandingWidth - width - kLogoMargin, kLogoMargin, width, kLogoHeight);
}

PixelRect title_band_rect() { return from_bottom(0, 0, kBrandingWidth, 270); }
PixelRect name_rect() { return from_bottom(76.8, 64.8, 1344, 60.48); }
PixelRect subtitle_rect() { return from_bottom(76.8, 21.6, 1344, 37.8); }
PixelRect closing_band_rect() { return from_bottom(0, 0, kBrandingWidth, 216); }
PixelRect closing_text_rect() { return from_bottom(0, 43.2, kBrandingWidth, 45.36); }

std::string subtitle_text(const std::string& dropzone_name, const std::string& jump_date) {
  // With both texts empty this returns an empty string, which callers can test to skip the line.
  if (dropzone_name.empty()) return jump_date;
  if (jump_date.empty()) return dropzone_name;
  return dropzone_name + "  \u00B7  " + jump_date;
}

bool wants_closing_line(const std::string& dropzone_name, double total_seconds, int outro_count) {
  return outro_count == 0 && !dropzone_name.empty() && total_seconds > 5.0;
}

double title_opacity(double seconds) { return 1.0 - ramp(seconds, 3.0); }

double closing_opacity(double seconds, double total_seconds) {
  // For a total of 10 s the opacity is 0 until 6 s, 0.5 at 6.25 s and 1 from 6.5 s.
  return ramp(seconds, std::max(0.0, total_seconds - 4.0));
}

}  // namespace sorvane::engine
