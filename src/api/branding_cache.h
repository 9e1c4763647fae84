#pragma once
// Local copies of the dropzone's intro, outro and logo for the media engine,
// which renders from local files only. The files on disk are the whole
// cache: "intros/intro_{key}.{ext}", "outros/outro_{key}.{ext}" and
// "logos/dz_logo_{key}.png" in the per-application data folder, the key made
// from the address (cache_key.h). A file is only ever published whole.
//
// They are fetched over https, or plain http from the configured service's
// own origin alone (media_address_refusal), and kept only when they are
// what they stand for: the logo a PNG or JPEG picture the engine decodes,
// the intro and outro a video the engine finds a picture stream in. Anything
// else is refused ("Refused the logo downloaded from {address}: {why}") and
// nothing of it stays in the cache folder.
#include "api/customers.h"
#include "shell/app_handle.h"

#include <string>
#include <string_view>

namespace sorvane::api {

// The path of the intro (outro) downloaded from the address, downloading it
// unless a non-empty copy is cached; intros and outros never go stale.
CommandResult<std::string> download_dz_intro(shell::AppHandle& app, const std::string& intro_url);
CommandResult<std::string> download_dz_outro(shell::AppHandle& app, const std::string& outro_url);

// The path of the logo downloaded from the address; a copy younger than a
// day (or dated in the future) is reused, an older one downloaded again.
CommandResult<std::string> download_dz_logo(shell::AppHandle& app, const std::string& logo_url);

enum class BrandingElement { kIntro, kOutro, kLogo };

// What the commands do, with the service plain http may come from given:
// the commands pass the configured service's base address (api_base_url).
CommandResult<std::string> download_branding(BrandingElement element, const std::string& address,
                                             std::string_view service_base_url);

// The extension a cached file takes from its address: that of the last piece
// of the URL's path (query and fragment are not part of it), "mp4" when
// there is none.
std::string cached_media_extension(std::string_view address);

}  // namespace sorvane::api
