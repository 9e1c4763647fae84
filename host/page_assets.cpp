/*
 * Finds an embedded file by scanning the table for an exact, case-sensitive path match.
 */
#include "page_assets.h"

namespace sorvane::host {

const PageAsset* find_page_asset(std::string_view url_path) {
  if (url_path == "/") url_path = "/index.html";
  for (const PageAsset& asset : page_assets()) {
    if (asset.path == url_path) return &asset;
  }
  return nullptr;
}

}  // namespace sorvane::host
