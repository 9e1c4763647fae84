/*
 * Turns decoded frames into JPEG bytes: a filter graph scales, converts and turns the picture, and
 * turbojpeg compresses the resulting planes as they are. make runs prepare first, which settles
 * the filter for the frame's shape. Filter and encoder stay in the object between calls, so a
 * series of stills shares them.
 */
#include "jpeg_still.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display_orientation.h"

namespace sorvane::engine {

Status JpegStillMaker::prepare(const AVFrame* frame) {
  const PictureShape shape = PictureShape::of(frame);
  // Frames of one shape reuse the filter; a change of shape in mid-stream builds a new one.
  if (filter_ && filter_->shape() == shape) return Status::ok();
  // The displayed width of non-square pixels; the box is square, so the
  // same factor fits the picture before and after a quarter turn.
  const double aspect = shape.aspect_num > 0 && shape.aspect_den > 0
                            ? static_cast<double>(shape.aspect_num) / shape.aspect_den
                            : 1.0;
  const double width = shape.width * aspect, height = shape.height;
  double factor = 1.0;
  // The 1.0 prevents enlarging. For 1920x1080 square pixels and a box of 320, the factors 1, 0.167
  // and 0.296 give 320x180.
  if (max_size_ > 0) factor = std::min({1.0, max_size_ / width, max_size_ / height});
  // A very flat picture could round to 0 rows: 4000x2 in a box of 100 gives a height of 0.05,
  // raised to 1.
  const long out_width = std::max(1L, std::lround(width * factor));
  const long out_height = std::max(1L, std::lround(height * factor));
  const std::string chain = "scale=" + std::to_string(out_width) + ":" +
                            std::to_string(out_height) +
                            ":flags=bicubic:out_color_matrix=bt601:out_range=full,setsar=1,"
                            "format=yuv420p" + turn_filter(quarter_turns_);
  // One thread: a still is small, and a thread pool per still costs more.
  auto built = PictureFilter::build(shape, chain, 1);
  if (!built.is_ok()) return built.status();
  filter_.emplace(std::move(built.value()));
  return Status::ok();
}

Result<JpegBytes> JpegStillMaker::make(const AVFrame* frame) {
  if (Status prepared = prepare(frame); !prepared.is_ok()) return prepared;
  auto converted = filter_->run(frame);
  if (!converted.is_ok()) return converted.status();
  const AVFrame* picture = converted.value().get();
  if (!encoder_) encoder_.reset(tjInitCompress());
  if (!encoder_) return Status::failure("Cannot start the JPEG encoder");
  const unsigned char* planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
  const int strides[3] = {picture->linesize[0], picture->linesize[1], picture->linesize[2]};
  // A null buffer makes turbojpeg allocate the output itself.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int encoded = tjCompressFromYUVPlanes(encoder_.get(), planes, picture->width, strides,
                                              picture->height, TJSAMP_420, &buffer, &size,
                                              quality_, 0);
  // Owned before the result is checked, so a failed encode frees its buffer too.
  JpegBytes bytes{TurboJpegBufferPtr(buffer), size};
  if (encoded != 0 || !bytes.data || size == 0)
    return Status::failure(std::string("Cannot encode a JPEG: ") + tjGetErrorStr2(encoder_.get()));
  return bytes;
}

}  // namespace sorvane::engine
