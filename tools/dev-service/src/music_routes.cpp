// The dropzone's music library. Each track's file is a local audio file made
// at start, so the renderer can use it directly.
#include "routes.h"
#include "session_auth.h"

namespace sorvane::devservice {

void install_music_routes(Router& router, RouteContext& ctx) {
  router.add("GET", "/api/music_tracks",
             signed_in(ctx, [&ctx](ServiceState&, UserAccount&, const httplib::Request&) {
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
               return Reply{200, success_with({{"music_tracks", tracks}})};
             }));
}

}  // namespace sorvane::devservice
