/*
 * Turns filter text into a configured libavfilter graph once, then reuses it to convert pictures
 * one at a time. build puts a buffer source and a buffer sink at the two ends of the parsed chain;
 * run pushes a picture in at the source and pulls the result from the sink. Both contexts belong
 * to the graph, so they are valid only as long as graph_ lives.
 */
#include "picture_filter.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace sorvane::engine {

PictureShape PictureShape::of(const AVFrame* picture) {
  return {picture->width, picture->height, picture->format, picture->sample_aspect_ratio.num,
          picture->sample_aspect_ratio.den};
}

Result<PictureFilter> PictureFilter::build(const PictureShape& shape, const std::string& chain,
                                           int threads) {
  PictureFilter filter;
  filter.shape_ = shape;
  filter.graph_.reset(avfilter_graph_alloc());
  if (!filter.graph_) return Status::failure("Cannot allocate a picture filter");
  filter.graph_->nb_threads = threads;
  // libav writes an unknown pixel aspect as 0/1; it becomes square pixels here. shape_ keeps the
  // original values, so it still equals PictureShape::of for such a frame.
  const AVRational aspect = shape.aspect_num > 0 && shape.aspect_den > 0
                                ? AVRational{shape.aspect_num, shape.aspect_den}
                                : AVRational{1, 1};
  const std::string source_args = "video_size=" + std::to_string(shape.width) + "x" +
                                  std::to_string(shape.height) + ":pix_fmt=" +
                                  std::to_string(shape.format) + ":time_base=1/1:pixel_aspect=" +
                                  std::to_string(aspect.num) + "/" + std::to_string(aspect.den);
  int made = avfilter_graph_create_filter(&filter.source_, avfilter_get_by_name("buffer"), "in",
                                          source_args.c_str(), nullptr, filter.graph_.get());
  if (made < 0) return av_failure("Cannot set up the picture filter", made);
  made = avfilter_graph_create_filter(&filter.sink_, avfilter_get_by_name("buffersink"), "out",
                                      nullptr, nullptr, filter.graph_.get());
  if (made < 0) return av_failure("Cannot set up the picture filter", made);

  FilterInOutPtr outputs(avfilter_inout_alloc());
  FilterInOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return Status::failure("Cannot allocate a picture filter");
  // The names are seen from the chain: the source's output feeds the chain's input "in". av_strdup
  // is needed because avfilter_inout_free frees the name too.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = filter.source_;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = filter.sink_;
  // The parser rewrites both list pointers, so the owning handles let go first. What it leaves is
  // freed before the result is checked, so a failed parse leaks nothing.
  AVFilterInOut* open_inputs = inputs.release();
  AVFilterInOut* open_outputs = outputs.release();
  made = avfilter_graph_parse_ptr(filter.graph_.get(), chain.c_str(), &open_inputs, &open_outputs,
                                  nullptr);
  avfilter_inout_free(&open_inputs);
  avfilter_inout_free(&open_outputs);
  if (made < 0) return av_failure("Cannot build the picture filter", made);
  made = avfilter_graph_config(filter.graph_.get(), nullptr);
  if (made < 0) return av_failure("Cannot configure the picture filter", made);
  return filter;
}

Result<FramePtr> PictureFilter::run(const AVFrame* input) {
  FramePtr result = make_frame();
  FramePtr reference = make_frame();
  if (!result || !reference) return Status::failure("Cannot allocate a picture");
  // The buffer source takes over the reference it is given; a second one leaves the caller's frame
  // and its pts untouched.
  if (const int referenced = av_frame_ref(reference.get(), input); referenced < 0)
    return av_failure("Cannot reference a picture", referenced);
  reference->pts = 0;
  if (const int added = av_buffersrc_add_frame(source_, reference.get()); added < 0)
    return av_failure("Cannot convert a picture", added);
  // A chain that holds its first picture back fails here, as the sink then answers EAGAIN.
  if (const int got = av_buffersink_get_frame(sink_, result.get()); got < 0)
    return av_failure("Cannot convert a picture", got);
  return result;
}

}  // namespace sorvane::engine
