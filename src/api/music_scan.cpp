// scan_local_music: the audio files in the music folder.
#include "api/app_data_folder.h"
#include "api/audio_file_name.h"
#include "api/music_duration.h"
#include "api/music_library.h"
#include "common/log.h"
#include "common/path_text.h"

#include <sys/stat.h>

#include <string_view>

namespace sorvane::api {

namespace fs = std::filesystem;

CommandResult<std::vector<ImportedMusicFile>> scan_local_music(shell::AppHandle&) {
  auto data = app_data_folder();
  if (!data) return common::unexpected(std::move(data).error());
  const fs::path folder = *data / kMusicFolderName;
  struct stat facts {};
  // A failed lookup counts as no library yet, so the interface gets an empty list, not an error.
  // Failing to open a folder that does exist is reported below.
  if (::stat(folder.c_str(), &facts) != 0) return std::vector<ImportedMusicFile>{};

  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return common::unexpected("Failed to read music directory: " + error.message());
  std::vector<ImportedMusicFile> files;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return common::unexpected("Failed to read entry: " + error.message());
    const fs::path name = entries->path().filename();
    if (!is_audio_file_name(name)) continue;
    // Joined the same way as an import's destination: the interface matches
    // tracks by this text.
    const fs::path path = folder / name;
    // An entry whose length the engine cannot give is still listed, with duration 0.
    files.push_back({common::path_to_text(path), common::path_to_text(name), music_duration(path)});
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop without
  // running its body again. Without this check a listing cut short would pass for a complete one.
  if (error) return common::unexpected("Failed to read entry: " + error.message());
  log::logger(log::kApi)->info("Found {} local music files", files.size());
  return files;
}

}  // namespace sorvane::api
