#include "video_conformer.h"

#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace sorvane::engine {

bool VideoConformer::passes_through(const AVFrame* source) const {
  return source->width == output_.width && source->height == output_.height &&
         source->format == AV_PIX_FMT_YUV420P && source->color_range != AVCOL_RANGE_JPEG;
}

Status VideoConformer::configure(const InputShape& shape) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return Status::failure("Cannot allocate a picture filter");
  const AVRational aspect = shape.aspect_num > 0 && shape.aspect_den > 0
                                ? AVRational{shape.aspect_num, shape.aspect_den}
                                : AVRational{1, 1};
  const std::string source_args = "video_size=" + std::to_string(shape.width) + "x" +
                                  std::to_string(shape.height) + ":pix_fmt=" +
                                  std::to_string(shape.format) + ":time_base=1/1:pixel_aspect=" +
                                  std::to_string(aspect.num) + "/" + std::to_string(aspect.den);
  int made = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                          source_args.c_str(), nullptr, graph_.get());
  if (made < 0) return av_failure("Cannot set up the picture filter", made);
  made = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                      nullptr, graph_.get());
  if (made < 0) return av_failure("Cannot set up the picture filter", made);

  const std::string size = std::to_string(output_.width) + ":" + std::to_string(output_.height);
  const std::string chain = "scale=" + size +
                            ":force_original_aspect_ratio=decrease:out_color_matrix=bt709"
                            ":out_range=tv,pad=" + size + ":-1:-1:color=black,format=yuv420p";
  FilterInOutPtr outputs(avfilter_inout_alloc());
  FilterInOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return Status::failure("Cannot allocate a picture filter");
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source_;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink_;
  AVFilterInOut* open_inputs = inputs.release();
  AVFilterInOut* open_outputs = outputs.release();
  made = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &open_inputs, &open_outputs, nullptr);
  avfilter_inout_free(&open_inputs);
  avfilter_inout_free(&open_outputs);
  if (made < 0) return av_failure("Cannot build the picture filter", made);
  made = avfilter_graph_config(graph_.get(), nullptr);
  if (made < 0) return av_failure("Cannot configure the picture filter", made);
  shape_ = shape;
  return Status::ok();
}

Result<FramePtr> VideoConformer::conform(const AVFrame* source) {
  FramePtr result = make_frame();
  if (!result) return Status::failure("Cannot allocate a picture");
  if (passes_through(source)) {
    if (const int referenced = av_frame_ref(result.get(), source); referenced < 0)
      return av_failure("Cannot reference a picture", referenced);
    return result;
  }
  const InputShape shape{source->width, source->height, source->format,
                         source->sample_aspect_ratio.num, source->sample_aspect_ratio.den};
  if (!graph_ || !(shape == shape_)) {
    if (Status configured = configure(shape); !configured.is_ok()) return configured;
  }
  FramePtr input = make_frame();
  if (!input) return Status::failure("Cannot allocate a picture");
  if (const int referenced = av_frame_ref(input.get(), source); referenced < 0)
    return av_failure("Cannot reference a picture", referenced);
  input->pts = 0;
  if (const int added = av_buffersrc_add_frame(source_, input.get()); added < 0)
    return av_failure("Cannot convert a picture", added);
  if (const int got = av_buffersink_get_frame(sink_, result.get()); got < 0)
    return av_failure("Cannot convert a picture", got);
  return result;
}

}  // namespace sorvane::engine
