/*
 * Composes storage keys and public addresses; only the address passes the key through encode_path,
 * while the key itself stays as built.
 */
#include "storage_keys.h"

#include "crypto.h"
#include "url_text.h"

namespace sorvane::devservice {

std::string new_object_key(const std::string& folder, const std::string& owner, const std::string& extension) {
  return folder + "/" + owner + "/" + random_hex(12) + "." + extension;
}

std::string public_object_url(const RouteContext& ctx, const std::string& key) {
  return ctx.settings.http_base_url + "/media/objects/" + encode_path(key);
}

}  // namespace sorvane::devservice
