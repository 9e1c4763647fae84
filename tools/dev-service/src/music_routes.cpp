// The dropzone's music library. Each track's `file_url` is a local audio
// file that the renderer opens directly, so the files exist before their
// paths are handed out.
#include "routes.h"
#include "session_auth.h"

#include <spdlog/spdlog.h>

namespace sorvane::devservice {

namespace {

Json tracks_json(const RouteContext& ctx) {
  Json tracks = Json::array();
  for (const DemoTrack& track : demo_tracks()) {
    tracks.push_back({{"id", track.id},
                      {"name", track.name},
                      {"file_url", (ctx.media.dir() / track.file_name).string()},
                      {"duration", track.duration},
                      {"intro_end", track.intro_end},
                      {"buildup_start", track.buildup_start},
                      {"drop_time", track.drop_time},
                      {"outro_start", track.outro_start}});
  }
  return tracks;
}

}  // namespace

void install_music_routes(Router& router, RouteContext& ctx) {
  router.add("GET", "/api/music_tracks", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const bool signed_in = ctx.store.with([&](ServiceState& state) { return user_for_request(state, req) != nullptr; });
    if (!signed_in) return send(res, unauthorized());
    // A service started without its media made up front makes the tracks
    // here, outside the state lock: the first time takes a moment.
    try {
      ctx.media.ensure_tracks();
    } catch (const std::exception& error) {
      spdlog::error("Failed to prepare the music tracks: {}", error.what());
      return send(res, failure(500, "Music library unavailable"));
    }
    send(res, Reply{200, success_with({{"music_tracks", tracks_json(ctx)}})});
  });
}

}  // namespace sorvane::devservice
