/*
 * Prepares a test's output folder, source clips and music, and flattens an Edit into the pointers
 * and counts that the engine's C entry points take. A test puts the paths from the clip and music
 * helpers into an Edit and hands it to the render helper. That helper returns the engine's code
 * unchanged, so tests can compare refusals and cancels directly.
 */
#include "cinematic_fixture.h"

#include <gtest/gtest.h>

namespace sorvane::engine::test {

std::string cinematic_test_folder() {
  // Works only while a test is running: GoogleTest has no current test info outside one.
  return scratch_folder(std::string("cinematic_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

std::string wide_clip(int id, double seconds, int audio_hz) {
  return clip({.id = id, .seconds = seconds, .fps = 30, .width = 320, .height = 180, .audio_hz = audio_hz});
}

std::string tone_music(double seconds, double silent_until) {
  // Both values are in the name, so music with a different silent start gets its own file.
  const std::string name = "tone_" + std::to_string(seconds) + "_" + std::to_string(silent_until) + ".wav";
  return generated(name, "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=" +
                             std::to_string(seconds) + " -af \"volume=enable='lt(t," +
                             std::to_string(silent_until) + ")':volume=0\" -c:a pcm_s16le -f wav \"$OUT\"");
}

int32_t render(const Edit& e, const std::string& output, native_progress_callback progress, bool branded) {
  // These hold borrowed pointers into the Edit's strings, which must stay unchanged until the
  // engine call returns.
  std::vector<const char*> paths, songs;
  for (const auto& c : e.clips) paths.push_back(c.c_str());
  for (const auto& s : e.songs) songs.push_back(s.c_str());
  // The count comes from the clips alone, so starts and durations need an entry for each clip.
  const int32_t count = static_cast<int32_t>(e.clips.size());
  // An empty optional list is passed as null.
  const auto* kinds = e.kinds.empty() ? nullptr : e.kinds.data();
  const auto* fades = e.fades.empty() ? nullptr : e.fades.data();
  const auto* song_paths = songs.empty() ? nullptr : songs.data();
  const auto* switches = e.switches.empty() ? nullptr : e.switches.data();
  if (branded) {
    const double reserved = 0.0;
    return native_render_sequence_branded(
        paths.data(), e.starts.data(), e.durations.data(), count, e.intro, e.outro, e.music.c_str(), e.offset,
        e.fade_out_at, output.c_str(), false, nullptr, e.customer_name, "Skydive Test", "2026-12-17", &reserved,
        progress, e.duck_start, e.duck_end, e.ending, song_paths, switches, static_cast<int32_t>(songs.size()),
        kinds, fades, e.replay_clip, e.replay_at, e.replay_length, e.replay_speed, e.duck_intro, e.replay_style);
  }
  return native_render_sequence_with_music(
      paths.data(), e.starts.data(), e.durations.data(), count, e.intro, e.outro, e.music.c_str(), e.offset,
      e.fade_out_at, output.c_str(), false, progress, e.duck_start, e.duck_end, e.ending, song_paths, switches,
      static_cast<int32_t>(songs.size()), kinds, fades, e.replay_clip, e.replay_at, e.replay_length, e.replay_speed,
      e.duck_intro, e.replay_style);
}

}  // namespace sorvane::engine::test
