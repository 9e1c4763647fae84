// fetch_music_tracks: the service's track list.
#include "api/audio_file_name.h"
#include "api/music_library.h"
#include "api/record_forwarding.h"
#include "common/json_reader.h"
#include "common/log.h"
#include "video/asset_grant.h"
#include "video/path_policy.h"

#include <system_error>

namespace sorvane::api {
namespace {

// The tracks of the reply's `music_tracks` list. Nothing when the list is
// missing, repeated or not a list; a track that does not read is skipped with
// a warning, so one bad entry does not empty the operator's library.
std::vector<state::MusicTrack> readable_tracks(const common::JsonNode& payload) {
  const common::JsonNode* list = single_member(payload, "music_tracks");
  if (!list || !list->is_array()) return {};
  std::vector<state::MusicTrack> tracks;
  for (std::size_t index = 0; index < list->elements.size(); ++index) {
    auto track = common::read_json<state::MusicTrack>(list->elements[index]);
    if (!track) {
      log::logger(log::kApi)->warn("Music track {} skipped: {}", index, track.error().text());
      continue;
    }
    tracks.push_back(std::move(*track));
  }
  return tracks;
}

// A local audio file the track points at, resolved; nothing for an address,
// a relative path, or anything that is not a regular audio file.
std::optional<std::filesystem::path> local_audio_file(const std::string& file_url) {
  const std::filesystem::path path(file_url);
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(resolved, error) || error) return std::nullopt;
  if (!is_audio_file_name(resolved)) return std::nullopt;
  return resolved;
}

}  // namespace

CommandResult<std::vector<state::MusicTrack>> fetch_music_tracks(const ApiConnection& api,
                                                                const std::optional<std::string>& auth_token) {
  auto payload = accepted_payload(with_auth(api.request("GET", "/api/music_tracks"), auth_token), "Unknown error");
  if (!payload) return common::unexpected(std::move(payload).error());
  return readable_tracks(*payload);
}

CommandResult<std::vector<state::MusicTrack>> fetch_music_tracks_for_page(
    shell::AppHandle& app, const ApiConnection& api, const std::optional<std::string>& auth_token) {
  auto tracks = fetch_music_tracks(api, auth_token);
  if (!tracks) return tracks;
  // Only a track the page could name itself is granted: inside the allowed
  // roots or what the operator picked.
  const std::vector<std::filesystem::path> roots = video::input_roots(app);
  for (const state::MusicTrack& track : *tracks) {
    const auto file = local_audio_file(track.file_url);
    if (file && !video::read_path_refusal(file->native(), roots)) video::allow_asset_file(app, *file, "music track");
  }
  return tracks;
}

}  // namespace sorvane::api
