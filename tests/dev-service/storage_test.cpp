// Presigned storage: signatures, multipart assembly with ETags, and the
// HTTPS telemetry upload verified against the service's own authority.
#include "service_fixture.h"

namespace sorvane::devservice::testing {
namespace {

using DevServiceStorage = ServiceTest;

// 5 MiB, or 5,242,880 bytes: the size of a first part that the service accepts when the upload is
// completed. The last test shows the other side, where a five-byte part 1 is refused as too small.
constexpr std::size_t kPart = 5 * 1024 * 1024;

// A missing header gives an empty string. The name is matched without regard to case, as
// httplib::Headers compares its keys that way.
std::string header(const Answer& answer, const char* name) {
  auto it = answer.headers.find(name);
  return it == answer.headers.end() ? "" : it->second;
}

// The bytes repeat every 251 positions, a prime, so blocks of a power-of-two size that were
// swapped or shifted do not look alike. Values wrap within a byte: with seed 'a' (97) the last
// step is 97 + 250 = 347, stored as 91.
std::string patterned(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 251);
  return bytes;
}

// Each altered address breaks one thing, and the untouched one is used last, so the final 200 also
// shows that refused attempts do not use up the grant.
TEST_F(DevServiceStorage, PresignedPutIsRefusedWhenAnythingSignedChanged) {
  Answer grant = call("POST", "/api/customers/1002/video", std::nullopt, token);
  ASSERT_EQ(grant.status, 200);
  const std::string url = grant.json["upload_url"];
  const std::string key = grant.json["video_path"];

  std::string forged = url;
  // '0' turns into '1' and any other character into '0', so the result differs from the original
  // whatever it ended in.
  forged.back() = forged.back() == '0' ? '1' : '0';
  std::string other_key = url;
  other_key.replace(other_key.find(".mp4"), 4, ".mov");
  std::string later = url;
  // "expires=" is eight characters long, so this overwrites the first character of the value:
  // 1700000000 would become 9700000000, a later time under the old signature.
  later.replace(later.find("expires=") + 8, 1, "9");
  // The fourth address has its whole query cut off, so it carries no signature at all.
  for (const std::string& refused : {forged, other_key, later, url.substr(0, url.find('?'))}) {
    SCOPED_TRACE(refused);
    Answer answer = put_bytes(refused, "bytes");
    EXPECT_EQ(answer.status, 403);
    EXPECT_NE(answer.raw.find("SignatureDoesNotMatch"), std::string::npos);
  }
  // Has to come before the valid upload below, which fills the same key.
  EXPECT_FALSE(service.read_object(key));

  Answer stored = put_bytes(url, "video bytes");
  EXPECT_EQ(stored.status, 200);
  EXPECT_EQ(service.read_object(key), "video bytes");
  // The public address serves what was stored.
  EXPECT_EQ(call("GET", grant.json["public_url"]).raw, "video bytes");
}

// The two refused completions leave the upload open, which is why the third can still succeed with
// the same parts and upload id.
TEST_F(DevServiceStorage, MultipartPartsAreJoinedInOrderWhenTheirEtagsMatch) {
  Answer init = call("POST", "/api/customers/1002/multipart/initiate", std::nullopt, token);
  ASSERT_EQ(init.status, 200);
  const Json ref = {{"key", init.json["key"]}, {"upload_id", init.json["upload_id"]}};
  Json presign_body = ref;
  presign_body["part_numbers"] = {1, 2};
  Answer presigned = call("POST", "/api/customers/1002/multipart/presign_parts", presign_body, token);
  ASSERT_EQ(presigned.status, 200);

  const std::string first = patterned(kPart, 'a');
  const std::string second = patterned(1234, 'q');
  Answer part1 = put_bytes(presigned.json["presigned_urls"]["1"], first);
  Answer part2 = put_bytes(presigned.json["presigned_urls"]["2"], second);
  ASSERT_EQ(part1.status, 200);
  ASSERT_EQ(part2.status, 200);
  const std::string etag1 = header(part1, "ETag");
  const std::string etag2 = header(part2, "ETag");
  ASSERT_EQ(etag1.front(), '"');  // quoted, as object stores send it
  EXPECT_NE(etag1, etag2);

  Json wrong = ref;
  // Part 1 is given part 2's ETag. The braces build an array of two objects, since nlohmann reads
  // a list of pairs that start with a string as an object.
  wrong["parts"] = {{{"etag", etag2}, {"part_number", 1}}, {{"etag", etag2}, {"part_number", 2}}};
  EXPECT_EQ(call("POST", "/api/customers/1002/multipart/complete", wrong, token).status, 400);
  Json reversed = ref;
  // Both ETags belong to their numbers here, so the descending order is the only thing left to
  // refuse.
  reversed["parts"] = {{{"etag", etag2}, {"part_number", 2}}, {{"etag", etag1}, {"part_number", 1}}};
  EXPECT_EQ(call("POST", "/api/customers/1002/multipart/complete", reversed, token).status, 400);

  Json complete = ref;
  complete["parts"] = {{{"etag", etag1}, {"part_number", 1}}, {{"etag", etag2}, {"part_number", 2}}};
  Answer done = call("POST", "/api/customers/1002/multipart/complete", complete, token);
  ASSERT_EQ(done.status, 200);
  EXPECT_EQ(done.json["video_path"], init.json["key"]);
  EXPECT_EQ(done.json["public_url"], init.json["public_url"]);
  // The stored object is 5,242,880 + 1,234 = 5,244,114 bytes, compared byte for byte with part 1
  // followed by part 2.
  EXPECT_EQ(service.read_object(init.json["key"]), first + second);
  // A completed upload is closed.
  EXPECT_EQ(call("POST", "/api/customers/1002/multipart/complete", complete, token).status, 404);
}

TEST_F(DevServiceStorage, MultipartRefusesSmallMiddlePartsAndForgetsAbortedUploads) {
  Answer init = call("POST", "/api/customers/1002/multipart/initiate", std::nullopt, token);
  Json ref = {{"key", init.json["key"]}, {"upload_id", init.json["upload_id"]}};
  Json presign_body = ref;
  presign_body["part_numbers"] = {1, 2};
  Answer presigned = call("POST", "/api/customers/1002/multipart/presign_parts", presign_body, token);
  // The upload of a short part still has to yield an ETag, because the size is judged on
  // completion, when it is known which part is last.
  const std::string etag1 = header(put_bytes(presigned.json["presigned_urls"]["1"], "small"), "ETag");
  const std::string etag2 = header(put_bytes(presigned.json["presigned_urls"]["2"], "tail"), "ETag");
  Json complete = ref;
  complete["parts"] = {{{"etag", etag1}, {"part_number", 1}}, {{"etag", etag2}, {"part_number", 2}}};
  Answer refused = call("POST", "/api/customers/1002/multipart/complete", complete, token);
  EXPECT_EQ(refused.status, 400);
  // Part 2 has only four bytes, yet the error names part 1: the last part may be short.
  EXPECT_EQ(refused.json["error"], "Part 1 is smaller than the minimum allowed size");

  EXPECT_EQ(call("POST", "/api/customers/1002/multipart/abort", ref, token).status, 200);
  EXPECT_EQ(call("POST", "/api/customers/1002/multipart/presign_parts", presign_body, token).status, 404);
  // The address still has its signature but the upload behind it is gone, hence 404 and not the
  // 403 of a bad signature.
  EXPECT_EQ(put_bytes(presigned.json["presigned_urls"]["1"], "late").status, 404);
  // Another customer's upload id is not this customer's.
  EXPECT_EQ(call("POST", "/api/customers/1003/multipart/abort", ref, token).status, 404);
}

TEST_F(DevServiceStorage, TelemetryGoesOverVerifiedHttpsBeforeTheCandidateCompletes) {
  Answer created = call("POST", "/api/corpus_candidates", Json{{"clip_duration", 42.5}}, token);
  ASSERT_EQ(created.status, 201);
  const std::string id = created.json["id"];
  const std::string url = created.json["upload_url"];
  // rfind with position 0 tests for a prefix, which the substr in the Put call below relies on.
  ASSERT_EQ(url.rfind(service.https_base_url() + "/storage/", 0), 0u) << url;
  // The same request gives 200 at the end of the test, so a completion refused for want of the
  // upload does not close the candidate.
  EXPECT_EQ(call("POST", "/api/corpus_candidates/" + id + "/complete", std::nullopt, token).status, 409);

  httplib::SSLClient client("127.0.0.1", std::stoi(service.https_base_url().substr(service.https_base_url().rfind(':') + 1)));
  client.set_ca_cert_path(service.ca_cert_path().c_str());
  client.enable_server_certificate_verification(true);
  // The client already holds host and port, so only the path and query are passed.
  auto put = client.Put(url.substr(service.https_base_url().size()), "GPMF", "application/octet-stream");
  ASSERT_TRUE(put) << httplib::to_string(put.error());
  EXPECT_EQ(put->status, 200);

  // Without the service's authority the certificate does not verify.
  httplib::SSLClient stranger("127.0.0.1", std::stoi(service.https_base_url().substr(service.https_base_url().rfind(':') + 1)));
  stranger.set_ca_cert_path("/nonexistent-ca.pem");
  stranger.enable_server_certificate_verification(true);
  // An httplib result is false only when no response came back; an HTTP error status would still
  // make it true. This therefore checks the connection, not the route.
  EXPECT_FALSE(stranger.Get("/api/music_tracks"));

  EXPECT_EQ(call("POST", "/api/corpus_candidates/" + id + "/complete", std::nullopt, token).status, 200);
}

}  // namespace
}  // namespace sorvane::devservice::testing
