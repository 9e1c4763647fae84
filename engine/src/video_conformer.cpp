/*
 * Gives every picture the output's size and pixel format, by sharing it when it already fits and
 * by running a scale-and-pad filter otherwise. The filter is kept between calls and rebuilt only
 * when the source's shape changes.
 */
#include "video_conformer.h"

#include <string>

namespace sorvane::engine {

bool VideoConformer::passes_through(const AVFrame* source) const {
  // Only full range is turned away here; a picture with unspecified range passes.
  return source->width == output_.width && source->height == output_.height &&
         source->format == AV_PIX_FMT_YUV420P && source->color_range != AVCOL_RANGE_JPEG;
}

Result<FramePtr> VideoConformer::conform(const AVFrame* source) {
  if (passes_through(source)) {
    FramePtr result = make_frame();
    if (!result) return Status::failure("Cannot allocate a picture");
    if (const int referenced = av_frame_ref(result.get(), source); referenced < 0)
      return av_failure("Cannot reference a picture", referenced);
    return result;
  }
  const PictureShape shape = PictureShape::of(source);
  if (!filter_ || !(filter_->shape() == shape)) {
    const std::string size = std::to_string(output_.width) + ":" + std::to_string(output_.height);
    // A 640x480 picture for a 1920x1080 output scales to 1440x1080, then gets 240 black columns on
    // each side.
    const std::string chain = "scale=" + size +
                              ":force_original_aspect_ratio=decrease:out_color_matrix=bt709"
                              ":out_range=tv,pad=" + size + ":-1:-1:color=black,format=yuv420p";
    auto built = PictureFilter::build(shape, chain);
    if (!built.is_ok()) return built.status();
    filter_.emplace(std::move(built.value()));
  }
  return filter_->run(source);
}

}  // namespace sorvane::engine
