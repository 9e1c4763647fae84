#pragma once
// The dropzone's demo intro, outro and logo and the music tracks, made with
// the ffmpeg program from test sources and tones (nothing is downloaded) and
// kept in the data folder, so a second start reuses them.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane::devservice {

struct DemoTrack {
  std::string id;
  std::string name;
  std::string file_name;
  double duration = 0;
  double intro_end = 0;
  double buildup_start = 0;
  double drop_time = 0;
  double outro_start = 0;
};

// The tracks of the demo library with their timing.
const std::vector<DemoTrack>& demo_tracks();

class DemoMedia {
 public:
  explicit DemoMedia(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  // The file's path, made first when it is missing. Names: "intro.mp4",
  // "outro.mp4", "logo.png" and the tracks' file names. Throws
  // std::runtime_error for an unknown name or a failed generation.
  std::filesystem::path ensure(const std::string& name);
  void ensure_all();
  // The music tracks' files, made together when any is missing.
  void ensure_tracks();

 private:
  void generate(const std::vector<std::string>& names);

  std::filesystem::path dir_;
  std::mutex generating_;
};

}  // namespace sorvane::devservice
