// The dropzone's branding drawn over the finished cinematic picture: the
// logo for the whole video, the title card (band, customer name, subtitle)
// for the first seconds and the closing line near the end. Each group is
// rasterised once with cairo and pango and then blended over every frame
// by its opacity of the instant.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cinematic_render_timeline.h"

namespace sorvane::engine {

struct BrandingTexts {
  std::string logo_path;  // empty: no logo
  std::string customer_name;
  std::string dropzone_name;
  std::string jump_date;
};

// Overlays are drawn for an existing logo file or a customer name.
bool wants_branding(const BrandingTexts& texts);

// One rasterised group as yuv420p colour with alpha, over the rows it covers.
struct OverlayRaster {
  int top = 0, rows = 0;
  std::vector<uint8_t> luma, luma_alpha;           // 1920 per row
  std::vector<uint8_t> cb, cr, chroma_alpha;       // 960 per chroma row
};

class BrandingOverlay final : public PictureOverlay {
 public:
  // `total_seconds` and `outro_count` decide the closing line. A logo that
  // cannot be loaded is left out; the rest is drawn.
  static Result<std::unique_ptr<BrandingOverlay>> build(const BrandingTexts& texts, double total_seconds,
                                                        int outro_count);

  Status draw(AVFrame* picture, MediaTime at) override;

 private:
  BrandingOverlay() = default;
  double total_seconds_ = 0;
  std::unique_ptr<OverlayRaster> logo_, title_, closing_;
};

}  // namespace sorvane::engine
