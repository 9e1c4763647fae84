// One owner per libav object: unique_ptr types whose deleters call the
// matching (pointer-nulling) free, so teardown is safe on half-built state.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace sorvane::engine {

// Closes the input as well as freeing the context, so it fits contexts opened for reading, not
// ones made for writing.
struct InputFormatDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// Drops this frame's references to its buffers; data shared with another frame lives on until that
// one goes too.
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// The graph owns the filters inside it, so plain pointers to them die with it.
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
// Samples still delayed in the resampler are lost here; flush it first if they matter.
struct ResamplerDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
// This free takes the pointer itself, not its address, unlike the others here.
struct AudioFifoDeleter {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
// Frees the whole linked list, so the owner has to hold its head.
struct FilterInOutDeleter {
  void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

// Allocators that turn an allocation failure into a null owner.
inline FramePtr make_frame() { return FramePtr(av_frame_alloc()); }
// Callers have to test the result for null before use.
inline PacketPtr make_packet() { return PacketPtr(av_packet_alloc()); }

}  // namespace sorvane::engine
