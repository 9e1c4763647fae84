#pragma once
// The music under every edit: the service's track list, and audio files the
// operator copies into the `music` folder of the per-application data folder.
// A local track is known to the interface by its path text, so an import and
// a later scan answer the same text for the same file.
#include "api/api_connection.h"
#include "api/customers.h"
#include "common/json_fields.h"
#include "shell/app_handle.h"
#include "state/music_track.h"

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::api {

// The music folder's name in the per-application data folder.
inline constexpr const char* kMusicFolderName = "music";

struct ImportedMusicFile {
  std::string path;      // in the music folder
  std::string filename;  // extension included
  double duration = 0;   // seconds; 0 when the engine gave none
};

constexpr auto json_record_of(std::type_identity<ImportedMusicFile>) {
  using namespace common;
  return json_record("ImportedMusicFile", required_field("path", &ImportedMusicFile::path),
                     required_field("filename", &ImportedMusicFile::filename),
                     required_field("duration", &ImportedMusicFile::duration));
}

// The service's tracks in its order. A track that does not read as a
// `MusicTrack` is left out (and logged); a reply without a readable list
// answers an empty one.
CommandResult<std::vector<state::MusicTrack>> fetch_music_tracks(const ApiConnection& api,
                                                                const std::optional<std::string>& auth_token);

// The command: the service's tracks as above, and each track whose
// `file_url` names a local audio file (one the service made beside the app,
// or a copy it handed out) is granted to the page's asset URL, so the music
// picker can play it. Other local paths are not granted: the service names
// them, and the page is given only music.
CommandResult<std::vector<state::MusicTrack>> fetch_music_tracks_for_page(
    shell::AppHandle& app, const ApiConnection& api, const std::optional<std::string>& auth_token);

// Copies the regular file at `source_path` into the music folder and
// measures it: only a file inside the allowed roots or picked by the operator,
// and only one the engine decodes sound from; else "Refusing to import
// {path}: {reason}" and nothing is copied. The same file imported again answers the copy already there;
// another file of the same name is kept beside it as "name (2).ext"; a file
// picked from the music folder itself is refused.
CommandResult<ImportedMusicFile> import_music_file(shell::AppHandle& app, const std::string& source_path);

// The audio files (mp3, m4a, wav, aac, flac by extension, any case) directly
// in the music folder, in listing order; empty when the folder is missing.
CommandResult<std::vector<ImportedMusicFile>> scan_local_music(shell::AppHandle& app);

}  // namespace sorvane::api
