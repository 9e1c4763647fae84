/*
 * Gives the luminance of a decoded picture, using its first plane in place where the format allows
 * and a grey conversion otherwise.
 */
#include "luma_image.h"

#include "picture_filter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace sorvane::engine {
namespace {

// YUV and grey formats whose first plane holds 8-bit luma, one byte a pixel.
bool has_luma_plane(int format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (descriptor == nullptr || descriptor->nb_components < 1) return false;
  // Plane 0 of a palette picture holds indices, and a hardware frame has no pixels to read there.
  if (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                           AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BE))
    return false;
  const AVComponentDescriptor& luma = descriptor->comp[0];
  // A step of 1 rules out packed formats such as YUYV, and a depth of 8 rules out 10-bit video.
  return luma.plane == 0 && luma.step == 1 && luma.depth == 8 && luma.offset == 0 && luma.shift == 0;
}

}  // namespace

Result<LumaImage> luma_of(FramePtr picture) {
  if (!has_luma_plane(picture->format)) {
    auto filter = PictureFilter::build(PictureShape::of(picture.get()), "format=gray", 1);
    if (!filter.is_ok()) return filter.status();
    auto grey = filter.value().run(picture.get());
    if (!grey.is_ok()) return grey.status();
    picture = std::move(grey.value());
  }
  LumaImage image;
  image.pixels = picture->data[0];
  image.width = picture->width;
  image.height = picture->height;
  image.row_stride = picture->linesize[0];
  // Moved last, because the lines above read through `picture`. Only the pointer changes hands, so
  // `pixels` stays valid.
  image.frame = std::move(picture);
  return image;
}

}  // namespace sorvane::engine
