// Calling the cinematic render from tests: an edit with every argument at
// a neutral default, 16:9 frame-numbered clips and tone music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {

// A fresh folder named after the running test.
std::string cinematic_test_folder();

// 16:9 sources at 30 fps, so the frame marks survive the cover crop
// (scaled by 6). `audio_hz` 0: no sound track.
std::string wide_clip(int id, double seconds, int audio_hz = 440);

// Music as 48 kHz mono WAV: a 1 kHz sine at 1/8 of full scale, silent
// before `silent_until` seconds.
std::string tone_music(double seconds, double silent_until = 0);

struct Edit {
  std::vector<std::string> clips;
  std::vector<double> starts, durations;
  int intro = 0, outro = 0;
  std::string music;
  double offset = 0, fade_out_at = 1000;
  double duck_start = -1, duck_end = -1;
  int ending = 0;
  std::vector<std::string> songs;
  std::vector<double> switches;
  std::vector<int32_t> kinds;
  std::vector<double> fades;
  int replay_clip = -1;
  double replay_at = 0, replay_length = 0, replay_speed = 0;
  bool duck_intro = false;
  int replay_style = 0;
  const char* customer_name = nullptr;  // branded renders only
};

// native_render_sequence_with_music, or with `branded` the branded entry
// point with the edit's customer name and no logo.
int32_t render(const Edit& edit, const std::string& output, native_progress_callback progress = nullptr,
               bool branded = false);

}  // namespace sorvane::engine::test
