// fetch_music_tracks: the service's track list.
#include "api/music_library.h"
#include "api/record_forwarding.h"
#include "common/json_reader.h"
#include "common/log.h"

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

}  // namespace

CommandResult<std::vector<state::MusicTrack>> fetch_music_tracks(const ApiConnection& api,
                                                                const std::optional<std::string>& auth_token) {
  auto payload = accepted_payload(with_auth(api.request("GET", "/api/music_tracks"), auth_token), "Unknown error");
  if (!payload) return common::unexpected(std::move(payload).error());
  return readable_tracks(*payload);
}

}  // namespace sorvane::api
