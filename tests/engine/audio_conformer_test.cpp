// The sound conversion to the output's 48 kHz stereo keeps the recorded
// level: a mono source is heard at full level on both sides, stereo as is.
#include <gtest/gtest.h>

#include "audio_conformer.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace sorvane::engine {
namespace {

FramePtr constant_sound(int channels, const std::vector<float>& level_per_channel) {
  FramePtr frame = make_frame();
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->sample_rate = 48000;
  frame->nb_samples = 4800;
  av_channel_layout_default(&frame->ch_layout, channels);
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  for (int c = 0; c < channels; ++c) {
    auto* samples = reinterpret_cast<float*>(frame->extended_data[c]);
    for (int i = 0; i < frame->nb_samples; ++i) samples[i] = level_per_channel[c];
  }
  return frame;
}

TEST(AudioConformer, KeepsTheRecordedLevelOnBothSides) {
  struct Case {
    const char* name;
    std::vector<float> input;
    float want_left, want_right;
  };
  for (const Case& c : {Case{"mono", {0.5f}, 0.5f, 0.5f},
                        Case{"stereo", {0.5f, -0.25f}, 0.5f, -0.25f}}) {
    SCOPED_TRACE(c.name);
    AudioConformer conformer;
    const FramePtr source = constant_sound(static_cast<int>(c.input.size()), c.input);
    auto converted = conformer.convert(source.get(), 0);
    ASSERT_TRUE(converted.is_ok());
    const AVFrame* output = converted.value().get();
    ASSERT_EQ(output->ch_layout.nb_channels, 2);
    ASSERT_GT(output->nb_samples, 100);
    // A sample in the middle, past the resampler's start-up.
    const int middle = output->nb_samples / 2;
    EXPECT_NEAR(reinterpret_cast<const float*>(output->extended_data[0])[middle], c.want_left, 1e-3);
    EXPECT_NEAR(reinterpret_cast<const float*>(output->extended_data[1])[middle], c.want_right, 1e-3);
  }
}

}  // namespace
}  // namespace sorvane::engine
