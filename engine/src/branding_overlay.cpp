/*
 * Draws the logo, title card and closing line once with cairo and Pango, then blends them onto
 * video pictures. build() paints each wanted part on its own transparent canvas and rasterise()
 * turns the rows it covers into yuv420p planes with separate alpha. draw() then needs just integer
 * blending per picture, with an opacity taken from the picture's time. Keeping the parts in
 * separate rasters lets each fade on its own; a part that is not wanted stays null and is skipped.
 */
#include "branding_overlay.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "branding_layout.h"
#include "image_loader.h"
#include "picture_filter.h"

namespace sorvane::engine {
namespace {

// Integer twins of kBrandingWidth and kBrandingHeight; the two pairs have to agree, since the
// layout's rectangles are drawn on canvases of this size.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Helvetica stands in as Liberation Sans, its metric twin on Linux.
constexpr const char* kFontFamily = "Liberation Sans";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
struct GObjectDeleter {
  void operator()(void* o) const { g_object_unref(o); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};

struct Canvas {
  SurfacePtr surface;
  ContextPtr cr;
};

Result<Canvas> make_canvas() {
  Canvas canvas;
  // A new image surface starts fully transparent, so whatever is not painted keeps alpha 0 and
  // leaves the video untouched. On failure cairo returns an error surface rather than null, hence
  // the status test.
  canvas.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
  if (cairo_surface_status(canvas.surface.get()) != CAIRO_STATUS_SUCCESS)
    return Status::failure("Cannot make an overlay surface");
  canvas.cr.reset(cairo_create(canvas.surface.get()));
  return canvas;
}

// A vertical black gradient, `bottom_alpha` at the bottom edge of `rect`, clear at its top.
void draw_band(cairo_t* cr, const PixelRect& rect, double bottom_alpha) {
  // The gradient runs upwards, so offset 0 is the bottom edge and offset 1 the top.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.y + rect.height, 0, rect.y);
  cairo_pattern_add_color_stop_rgba(gradient, 0, 0, 0, 0, bottom_alpha);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 0, 0, 0, 0);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases just the local one.
  cairo_pattern_destroy(gradient);
}

struct TextStyle {
  double size;
  bool bold;
  double r, g, b, a;
  bool centred;
};

// One line of text from the top of its box, as a text layer draws it.
void draw_text(cairo_t* cr, const PixelRect& rect, const std::string& text, const TextStyle& style) {
  std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(cr));
  std::unique_ptr<PangoFontDescription, FontDeleter> font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kFontFamily);
  pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is in pixels and ignores the font resolution that a size in points would be
  // scaled by. Pango counts in units of 1/PANGO_SCALE.
  pango_font_description_set_absolute_size(font.get(), style.size * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  pango_layout_set_width(layout.get(), static_cast<int>(rect.width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout.get(), style.centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  // The save and restore keep the clip to this one text; without them it would also cut off later
  // drawing on the canvas. Text that wraps past the box is cut by it.
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, style.r, style.g, style.b, style.a);
  cairo_move_to(cr, rect.x, rect.y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// The logo as a premultiplied BGRA cairo surface, or null when it cannot be loaded.
SurfacePtr load_logo(const std::string& path) {
  auto picture = decode_image_picture(path);
  // A failure here or below gives null rather than an error, so build() goes on without a logo.
  if (!picture.is_ok()) return nullptr;
  auto filter = PictureFilter::build(PictureShape::of(picture.value().get()), "format=bgra", 1);
  if (!filter.is_ok()) return nullptr;
  auto bgra = filter.value().run(picture.value().get());
  if (!bgra.is_ok()) return nullptr;
  const AVFrame* f = bgra.value().get();
  // ARGB32 is a native-endian 32-bit pixel, which on a little-endian machine lies in memory as B,
  // G, R, A, the order the filter delivers.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f->width, f->height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Writing to the pixels directly needs a flush before and a mark_dirty after, so that cairo does
  // not work from stale contents.
  cairo_surface_flush(surface.get());
  uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < f->height; ++y) {
    const uint8_t* in = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
    uint8_t* out = data + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < f->width * 4; x += 4) {
      const int a = in[x + 3];
      // Cairo expects colour already multiplied by alpha; adding 127 rounds to nearest. A value of
      // 200 at alpha 128 gives 25727 / 255 = 100.
      for (int c = 0; c < 3; ++c) out[x + c] = static_cast<uint8_t>((in[x + c] * a + 127) / 255);
      out[x + 3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// Straight colour of a premultiplied pixel, turned to BT.709 limited-range Y, Cb, Cr.
struct Yuv {
  double y, cb, cr;
};
Yuv yuv_of(const uint8_t* bgra) {
  const double a = bgra[3];
  // A clear pixel has no colour to recover and would divide by zero, so it counts as black with
  // neutral chroma.
  if (a == 0) return {16, 128, 128};
  const double r = bgra[2] * 255.0 / a, g = bgra[1] * 255.0 / a, b = bgra[0] * 255.0 / a;
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  // The divisors are 2 x (1 - 0.0722) and 2 x (1 - 0.2126), which bring both differences to the
  // same span. White comes out as 235, 128, 128 and black as 16, 128, 128.
  return {16 + luma * 219 / 255, 128 + (b - luma) / 1.8556 * 224 / 255, 128 + (r - luma) / 1.5748 * 224 / 255};
}

uint8_t to_byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The canvas's rows [top, bottom) as yuv420p colour with alpha.
std::unique_ptr<OverlayRaster> rasterise(Canvas& canvas, int top, int bottom) {
  // Each chroma row covers two luma rows, so the range is widened to even bounds: a top of 967
  // becomes 966. The halved offsets in blend_raster rely on this.
  top &= ~1;
  bottom = std::min(kHeight, (bottom + 1) & ~1);
  cairo_surface_flush(canvas.surface.get());
  const uint8_t* data = cairo_image_surface_get_data(canvas.surface.get());
  const int stride = cairo_image_surface_get_stride(canvas.surface.get());
  auto raster = std::make_unique<OverlayRaster>();
  raster->top = top;
  raster->rows = bottom - top;
  const size_t pixels = static_cast<size_t>(raster->rows) * kWidth;
  raster->luma.resize(pixels);
  raster->luma_alpha.resize(pixels);
  raster->cb.resize(pixels / 4);
  raster->cr.resize(pixels / 4);
  raster->chroma_alpha.resize(pixels / 4);
  auto pixel = [&](int row, int x) { return data + static_cast<ptrdiff_t>(top + row) * stride + x * 4; };
  for (int row = 0; row < raster->rows; ++row)
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = static_cast<size_t>(row) * kWidth + x;
      raster->luma[at] = to_byte(yuv_of(pixel(row, x)).y);
      raster->luma_alpha[at] = pixel(row, x)[3];
    }
  for (int row = 0; row < raster->rows / 2; ++row)
    for (int x = 0; x < kWidth / 2; ++x) {
      // Chroma is averaged over 2 x 2 pixels weighted by alpha, so clear pixels do not wash out
      // the colour at an edge. One opaque pixel with Cb 90 beside three clear ones keeps Cb 90 at
      // alpha 64, where a plain average would give about 119.
      double alpha = 0, cb = 0, cr = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = pixel(row * 2 + dy, x * 2 + dx);
          const Yuv c = yuv_of(p);
          alpha += p[3];
          cb += c.cb * p[3];
          cr += c.cr * p[3];
        }
      const size_t at = static_cast<size_t>(row) * (kWidth / 2) + x;
      raster->chroma_alpha[at] = to_byte(alpha / 4);
      raster->cb[at] = alpha > 0 ? to_byte(cb / alpha) : 128;
      raster->cr[at] = alpha > 0 ? to_byte(cr / alpha) : 128;
    }
  return raster;
}

// Mixes one plane of a raster into the picture. `colour` and `alpha` are packed with `width` bytes
// per row, while the picture's rows are `linesize` apart.
void blend_plane(uint8_t* plane, int linesize, int first_row, int rows, int width, const uint8_t* colour,
                 const uint8_t* alpha, int weight) {
  for (int row = 0; row < rows; ++row) {
    uint8_t* out = plane + static_cast<ptrdiff_t>(first_row + row) * linesize;
    const uint8_t* c = colour + static_cast<size_t>(row) * width;
    const uint8_t* a = alpha + static_cast<size_t>(row) * width;
    for (int x = 0; x < width; ++x) {
      if (a[x] == 0) continue;
      const int w = a[x] * weight;  // out of 255 * 256
      // 65280 is 255 * 256, full alpha at full weight, and 32640 is half of it for rounding. Alpha
      // 128 at weight 256 gives w = 32768, so 100 under 200 becomes 150. The largest sum is below
      // 17 million and fits an int.
      out[x] = static_cast<uint8_t>((out[x] * (65280 - w) + c[x] * w + 32640) / 65280);
    }
  }
}

void blend_raster(AVFrame* picture, const OverlayRaster& raster, double opacity) {
  // Opacity becomes a whole weight from 0 to 256. At 0, as for the title once it has faded out,
  // the picture is not touched at all.
  const int weight = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
  if (weight == 0) return;
  blend_plane(picture->data[0], picture->linesize[0], raster.top, raster.rows, kWidth, raster.luma.data(),
              raster.luma_alpha.data(), weight);
  blend_plane(picture->data[1], picture->linesize[1], raster.top / 2, raster.rows / 2, kWidth / 2,
              raster.cb.data(), raster.chroma_alpha.data(), weight);
  blend_plane(picture->data[2], picture->linesize[2], raster.top / 2, raster.rows / 2, kWidth / 2,
              raster.cr.data(), raster.chroma_alpha.data(), weight);
}

// Rounding down here and up in bottom_row keeps edge rows that the rectangle covers only partly.
int top_row(const PixelRect& rect) { return static_cast<int>(std::floor(rect.y)); }
int bottom_row(const PixelRect& rect) { return static_cast<int>(std::ceil(rect.y + rect.height)); }

bool logo_exists(const std::string& path) {
  std::error_code ignored;
  // With the error code, a path that cannot be examined counts as absent instead of throwing.
  return !path.empty() && std::filesystem::exists(path, ignored);
}

}  // namespace

bool wants_branding(const BrandingTexts& texts) {
  // This checks that the logo exists, not that it decodes, so the answer can be yes for a logo
  // that build() then leaves out.
  return logo_exists(texts.logo_path) || !texts.customer_name.empty();
}

Result<std::unique_ptr<BrandingOverlay>> BrandingOverlay::build(const BrandingTexts& texts, double total_seconds,
                                                                int outro_count) {
  std::unique_ptr<BrandingOverlay> overlay(new BrandingOverlay());
  overlay->total_seconds_ = total_seconds;

  if (logo_exists(texts.logo_path))
    if (SurfacePtr logo = load_logo(texts.logo_path)) {
      auto canvas = make_canvas();
      if (!canvas.is_ok()) return canvas.status();
      cairo_t* cr = canvas.value().cr.get();
      const int w = cairo_image_surface_get_width(logo.get());
      const int h = cairo_image_surface_get_height(logo.get());
      const PixelRect rect = logo_rect(w, h);
      // The translation comes before the scaling so that the offset stays in output pixels; the
      // other way round it would be scaled too.
      cairo_translate(cr, rect.x, rect.y);
      cairo_scale(cr, rect.width / w, rect.height / h);
      cairo_set_source_surface(cr, logo.get(), 0, 0);
      // The filter belongs to the source pattern, so it has to be set after the source is chosen.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      // The logo's 0.7 is baked into the raster, which is why draw() blends it at full opacity.
      cairo_paint_with_alpha(cr, 0.7);
      overlay->logo_ = rasterise(canvas.value(), top_row(rect), bottom_row(rect));
    }

  if (!texts.customer_name.empty()) {
    auto canvas = make_canvas();
    if (!canvas.is_ok()) return canvas.status();
    cairo_t* cr = canvas.value().cr.get();
    // The band goes first so that the text lies over it, and both share one raster so that they
    // fade together.
    draw_band(cr, title_band_rect(), 0.7);
    draw_text(cr, name_rect(), texts.customer_name, {43.2, true, 1, 1, 1, 1, false});
    const std::string subtitle = subtitle_text(texts.dropzone_name, texts.jump_date);
    if (!subtitle.empty()) draw_text(cr, subtitle_rect(), subtitle, {27, false, 0.75, 0.85, 0.95, 1, false});
    // The band starts at row 810 and both text boxes lie inside it, so rows 810 to 1080 hold the
    // whole card.
    overlay->title_ = rasterise(canvas.value(), top_row(title_band_rect()), kHeight);
  }

  if (wants_closing_line(texts.dropzone_name, total_seconds, outro_count)) {
    auto canvas = make_canvas();
    if (!canvas.is_ok()) return canvas.status();
    cairo_t* cr = canvas.value().cr.get();
    draw_band(cr, closing_band_rect(), 0.6);
    draw_text(cr, closing_text_rect(), texts.dropzone_name, {32.4, true, 1, 1, 1, 0.8, true});
    overlay->closing_ = rasterise(canvas.value(), top_row(closing_band_rect()), kHeight);
  }
  return overlay;
}

Status BrandingOverlay::draw(AVFrame* picture, MediaTime at) {
  // The blending writes full-width rows with no bounds test of its own and assumes three 8-bit
  // planes with halved chroma, so other pictures are refused here. The picture is changed in place
  // and has to be writable.
  if (picture->width != kWidth || picture->height != kHeight || picture->format != AV_PIX_FMT_YUV420P)
    return Status::failure("The branding is drawn on 1920 x 1080 yuv420p pictures only");
  const double seconds = to_seconds(at);
  // Later parts cover earlier ones: while the title shows, its dark band also lies over the logo
  // in the bottom corner.
  if (logo_) blend_raster(picture, *logo_, 1.0);
  if (title_) blend_raster(picture, *title_, title_opacity(seconds));
  if (closing_) blend_raster(picture, *closing_, closing_opacity(seconds, total_seconds_));
  return Status::ok();
}

}  // namespace sorvane::engine
