// Self-updates. A release is published by placing files in the data folder's
// `updates/`: `latest.json` ({"version", "notes", "pub_date", "file"}), the
// package named by `file`, and its minisign signature `<file>.minisig`.
// GET /api/update answers the application's updater (query target, arch,
// current_version) with the manifest or 204, and the banner's fallback check
// (query v) with {version, notes} or 204; GET /updates/<file> serves the
// package.
#include "http_reply.h"
#include "routes.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace sorvane::devservice {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_plain_file_name(const std::string& name) {
  static const std::regex plain("[A-Za-z0-9][A-Za-z0-9._-]*");
  return std::regex_match(name, plain);
}

void answer_update(RouteContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const fs::path folder = ctx.settings.data_dir / "updates";
  const auto latest_text = read_text(folder / "latest.json");
  if (!latest_text) return send(res, Reply{204, nullptr});
  const Json latest = Json::parse(*latest_text, nullptr, false);
  const auto version = latest.is_object() ? text_field(latest, "version") : std::nullopt;
  const auto file = latest.is_object() ? text_field(latest, "file") : std::nullopt;
  if (!version || !file || !is_plain_file_name(*file)) return send(res, failure(500, "updates/latest.json is malformed"));
  const Json notes = latest.value("notes", Json(nullptr));

  if (!req.has_param("target")) {
    if (req.get_param_value("v") == *version) return send(res, Reply{204, nullptr});
    return send_json(res, 200, Json{{"version", *version}, {"notes", notes}});
  }
  if (req.get_param_value("current_version") == *version) return send(res, Reply{204, nullptr});
  const auto signature = read_text(folder / (*file + ".minisig"));
  if (!signature) return send(res, failure(500, "the package's signature is missing"));
  send_json(res, 200,
            Json{{"version", *version},
                 {"pub_date", latest.value("pub_date", Json(nullptr))},
                 {"notes", notes},
                 {"url", ctx.settings.http_base_url + "/updates/" + *file},
                 {"signature", *signature}});
}

}  // namespace

void install_update_routes(Router& router, RouteContext& ctx) {
  router.add("GET", "/api/update", [&ctx](const httplib::Request& req, httplib::Response& res) {
    answer_update(ctx, req, res);
  });
  router.add("GET", "/updates/([^/]+)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const auto bytes = is_plain_file_name(name) ? read_text(ctx.settings.data_dir / "updates" / name) : std::nullopt;
    if (!bytes) return send(res, failure(404, "Not found"));
    res.status = 200;
    res.set_content(*bytes, "application/gzip");
  });
}

}  // namespace sorvane::devservice
