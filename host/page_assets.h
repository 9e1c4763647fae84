#pragma once
// The page's files, compiled into the program from what ui/ builds to. The
// table itself is generated at build time (cmake/SorvaneEmbedAssets.cmake).
#include <span>
#include <string_view>

namespace sorvane::host {

struct PageAsset {
  std::string_view path;     // URL path, "/index.html"
  std::string_view content;  // the file's bytes
};

std::span<const PageAsset> page_assets();

// The asset served at `url_path` ("/" is "/index.html"); null when none.
const PageAsset* find_page_asset(std::string_view url_path);

}  // namespace sorvane::host
