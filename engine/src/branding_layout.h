// Where the dropzone's branding sits on the 1920 x 1080 picture and when
// each part of it shows. Rectangles are in output pixels from the top-left
// corner (rows grow downwards), already turned from the bottom-up layout
// the branding is designed in.
#pragma once

#include <string>

namespace sorvane::engine {

struct PixelRect {
  double x = 0, y = 0, width = 0, height = 0;
};

inline constexpr double kBrandingWidth = 1920;
inline constexpr double kBrandingHeight = 1080;

// The logo: 64.8 high, as wide as its aspect asks, 48 from the right and
// bottom edges.
PixelRect logo_rect(int image_width, int image_height);

PixelRect title_band_rect();
PixelRect name_rect();
PixelRect subtitle_rect();
PixelRect closing_band_rect();
PixelRect closing_text_rect();

// The dropzone name and the jump date joined by "  ·  ", each only when not empty.
std::string subtitle_text(const std::string& dropzone_name, const std::string& jump_date);

// The closing line shows for an edit longer than 5 s without outro clips.
bool wants_closing_line(const std::string& dropzone_name, double total_seconds, int outro_count);

// Opacity of the title card at `seconds`: full until 3.0 s, gone at 3.5 s.
double title_opacity(double seconds);

// Opacity of the closing line: fades in over 0.5 s from T - 4 s (0 at the
// earliest) and stays.
double closing_opacity(double seconds, double total_seconds);

}  // namespace sorvane::engine
