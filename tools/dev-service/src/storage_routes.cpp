// Presigned storage: signed PUTs of whole objects and of multipart parts
// (each answered with its ETag), the public GET of stored objects, and the
// demo media of the dropzone and its music library.
#include "crypto.h"
#include "demo_media.h"
#include "http_reply.h"
#include "routes.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>

namespace sorvane::devservice {
namespace {

// Storage speaks the object store's XML error form, not the service's envelope.
void storage_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" +
                      message + "</Message></Error>",
                  "application/xml");
}

// Gives 0 when the parameter is absent, the part number signed for whole objects, and -1 when it
// cannot be read as an int, so the two cases stay distinct.
int part_number_of(const httplib::Request& req) {
  if (!req.has_param("part_number")) return 0;
  try {
    return std::stoi(req.get_param_value("part_number"));
  } catch (const std::exception&) {
    return -1;
  }
}

void put_object(RouteContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // The grant is rebuilt from the request: the key from the path, the rest from the query. It has
  // to equal the grant that was presigned, where a whole object has no upload id and part number
  // 0.
  const StorageGrant grant{req.matches[1], req.get_param_value("upload_id"), part_number_of(req)};
  switch (ctx.signer.check(grant, req.get_param_value("expires"), req.get_param_value("signature"))) {
    case UrlSigner::Check::bad_signature:
      return storage_error(res, 403, "SignatureDoesNotMatch",
                           "The request signature we calculated does not match the signature you provided.");
    case UrlSigner::Check::expired:
      return storage_error(res, 403, "AccessDenied", "Request has expired");
    case UrlSigner::Check::valid:
      break;
  }
  const std::string etag = md5_hex(req.body);
  // The upload id alone decides between a part and a whole object, both for storing the bytes and
  // for recording them.
  const bool is_part = !grant.upload_id.empty();
  if (is_part) {
    // The lock covers only this lookup, so that writing the bytes below does not hold up other
    // requests.
    const bool open = ctx.store.with([&](ServiceState& s) { return s.multipart_uploads.contains(grant.upload_id); });
    if (!open) return storage_error(res, 404, "NoSuchUpload", "The specified multipart upload does not exist.");
  }
  // Bytes are stored before the state mentions them, so a failed write answers 500 and leaves no
  // new record.
  try {
    if (is_part) {
      ctx.objects.put_part(grant.upload_id, grant.part_number, req.body);
    } else {
      ctx.objects.put_object(grant.key, req.body);
    }
  } catch (const std::exception& error) {
    spdlog::error("Failed to store {}: {}", grant.key, error.what());
    return storage_error(res, 500, "InternalError", "We encountered an internal error. Please try again.");
  }
  ctx.store.with([&](ServiceState& s) {
    if (is_part) {
      // Looked up again because the upload may have ended while the bytes were being written
      // without the lock.
      auto upload = s.multipart_uploads.find(grant.upload_id);
      if (upload != s.multipart_uploads.end()) upload->second.parts[grant.part_number] = {etag, req.body.size()};
    } else {
      // A second PUT to the same key replaces the record, including its ETag, size and time.
      s.objects[grant.key] = {grant.key, etag, req.get_header_value("Content-Type"), req.body.size(), utc_now_rfc3339()};
    }
  });
  res.status = 200;
  // HTTP wants an ETag in double quotes; the state keeps it without them.
  res.set_header("ETag", "\"" + etag + "\"");
}

void serve_file(const std::filesystem::path& path, const std::string& content_type, httplib::Response& res) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return send(res, failure(404, "Not found"));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  res.set_content(bytes.str(), content_type);
}

// The demo routes below let through just these three extensions, so the fallback matters only if a
// route for another type is added.
std::string content_type_for(const std::string& name) {
  if (name.ends_with(".mp4")) return "video/mp4";
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".m4a")) return "audio/mp4";
  return "application/octet-stream";
}

// An exception while the file is being made ready or read is logged and becomes a 404 in the
// service's envelope, unlike the XML errors of stored objects.
void serve_demo_media(RouteContext& ctx, const std::string& name, httplib::Response& res) {
  try {
    serve_file(ctx.media.ensure(name), content_type_for(name), res);
  } catch (const std::exception& error) {
    spdlog::error("Failed to serve demo media {}: {}", name, error.what());
    send(res, failure(404, "Not found"));
  }
}

}  // namespace

void install_storage_routes(Router& router, RouteContext& ctx) {
  router.add("PUT", "/storage/(.+)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    put_object(ctx, req, res);
  });
  router.add("GET", "/media/objects/(.+)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string key = req.matches[1];
    // The type is copied out under the lock so that the bytes can be read without it. An object
    // stored without a type is served as application/octet-stream.
    const auto type = ctx.store.with([&](ServiceState& s) -> std::optional<std::string> {
      auto it = s.objects.find(key);
      if (it == s.objects.end()) return std::nullopt;
      return it->second.content_type.empty() ? "application/octet-stream" : it->second.content_type;
    });
    // A key unknown to the state and one whose bytes cannot be found get the same 404.
    auto bytes = type ? ctx.objects.read(key) : std::nullopt;
    if (!bytes) return storage_error(res, 404, "NoSuchKey", "The specified key does not exist.");
    res.set_content(*bytes, *type);
  });
  // The pattern lists the permitted names, so a new demo file has to be added here too.
  router.add("GET", "/media/demo/(intro\\.mp4|outro\\.mp4|logo\\.png)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { serve_demo_media(ctx, req.matches[1], res); });
  router.add("GET", "/media/music/([A-Za-z0-9_]+\\.m4a)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { serve_demo_media(ctx, req.matches[1], res); });
}

}  // namespace sorvane::devservice
