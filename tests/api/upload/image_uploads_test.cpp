// Photos and posters: upload addresses, content types, retried transfers and
// the registration of a batch.
#include "api/upload/image_uploads.h"
#include "upload_fixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <fstream>

namespace sorvane::api::upload::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::milliseconds;
using ImageUploadTest = UploadTest;

// Names are compared exactly, case included, and the first matching pair wins. An absent header
// gives the same empty string as an empty one, which is how the tests below check that no
// Authorization was sent.
std::string header_of(const Json& request, const std::string& name) {
  for (const Json& pair : request["headers"]) {
    if (pair[0] == name) return pair[1];
  }
  return "";
}

// The table runs on bare names under /x, where no file is made, so the extension has to come from
// the text of the path. The odd rows set the fallbacks: a name with no dot, or only a leading one,
// counts as jpg, while a trailing dot gives an empty extension that still maps to image/jpeg.
TEST_F(ImageUploadTest, ExtensionsChooseTheAddressRequestAndContentType) {
  struct Case {
    std::string name;
    std::string extension;
    std::string content_type;
  };
  for (const Case& c : {Case{"a.HEIC", "heic", "image/heic"}, Case{"b.heif", "heif", "image/heic"},
                        Case{"c.PNG", "png", "image/png"}, Case{"d.jpeg", "jpeg", "image/jpeg"},
                        Case{"noext", "jpg", "image/jpeg"}, Case{".hidden", "jpg", "image/jpeg"},
                        Case{"dot.", "", "image/jpeg"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(photo_extension("/x/" + c.name), c.extension);
    EXPECT_EQ(photo_content_type(c.extension), c.content_type);
  }
  const std::string customer = customer_named("Emma Lindqvist");
  // make_file compares extensions case-sensitively, so this file gets no picture header. The
  // upload passing shows that a photo, unlike a poster, is not judged by its first bytes.
  const fs::path photo = make_file("jump.HEIC", 5000);
  auto uploaded = upload_photo(settings(), customer, photo.string(), token);
  ASSERT_TRUE(uploaded) << uploaded.error();
  EXPECT_EQ(stored_at(uploaded->video_url), read_file(photo));
  // The recorded body is text, so it is parsed before comparing: key order and spacing do not
  // matter, but an extra field would fail. The upper-case HEIC of the file name must arrive in
  // lower case.
  EXPECT_EQ(Json::parse(received("POST", "/api/customers/" + customer + "/photo_upload_url").at(0)["body"].get<std::string>()),
            (Json{{"extension", "heic"}}));
  // at() throws when no PUT was recorded, which fails the test instead of reading past the end.
  const Json put = received("PUT", "/storage/").at(0);
  EXPECT_EQ(header_of(put, "Content-Type"), "image/heic");
  // The bearer token belongs to the API requests only and must not travel with the PUT to the
  // storage address.
  EXPECT_EQ(header_of(put, "Authorization"), "");
}

TEST_F(ImageUploadTest, BatchRetriesAFailedPutThenRegistersThePhotos) {
  const std::string customer = customer_named("Emma Lindqvist");
  // Different seeds and sizes give the two photos different bytes, so addresses returned in the
  // wrong order would fail the comparisons below.
  const fs::path first = make_file("1.jpg", 3000, 1), second = make_file("2.png", 4000, 2);
  // One 403 answers the first PUT only. The repeat and the second photo get the normal reply of
  // the service, so a 403 from storage has to count as worth retrying.
  script("PUT", "/storage/*", Json::array({{{"status", 403}, {"times", 1}}}));
  auto urls = upload_photos_batch(settings(), customer, {first.string(), second.string()}, token, std::nullopt);
  ASSERT_TRUE(urls) << urls.error();
  ASSERT_EQ(urls->size(), 2u);
  EXPECT_EQ(stored_at((*urls)[0]), read_file(first));
  EXPECT_EQ(stored_at((*urls)[1]), read_file(second));
  // Exactly one pause: the retry of the first photo waits 2000 ms and the second photo goes
  // through without one.
  EXPECT_THAT(waits(), ElementsAre(milliseconds(2000)));
  // The prefix ends in "photos", so it does not pick up the photo_upload_url requests made for the
  // same customer.
  const auto registration = received("POST", "/api/customers/" + customer + "/photos");
  ASSERT_EQ(registration.size(), 1u);
  // The whole body is compared, so an unset purchase flag must leave its field out and not send
  // null or false.
  EXPECT_EQ(Json::parse(registration[0]["body"].get<std::string>()), (Json{{"photo_urls", *urls}}));
  EXPECT_EQ(header_of(registration[0], "Authorization"), "Bearer " + token);

  // A flag of false is a value of its own and must be sent, unlike the nullopt above.
  auto with_flag = upload_photos_batch(settings(), customer, {first.string()}, token, false);
  ASSERT_TRUE(with_flag);
  // Requests pile up over the whole test, so index 1 is the registration of this second batch.
  EXPECT_EQ(Json::parse(received("POST", "/api/customers/" + customer + "/photos").at(1)["body"].get<std::string>()),
            (Json{{"photo_urls", *with_flag}, {"photos_purchased_upfront", false}}));
}

TEST_F(ImageUploadTest, BatchFailuresEndTheBatchWithTheirText) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path first = make_file("1.jpg", 300);
  const fs::path third = make_file("3.jpg", 300);
  const std::string missing = (media_dir / "2.jpg").string();
  // The gap sits in the middle of the list: the first photo is sent, the second stops the batch,
  // and the third must not be tried even though its file exists.
  auto stopped = upload_photos_batch(settings(), customer, {first.string(), missing, third.string()}, token, true);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Photo not found: " + missing);
  // One PUT and no registration: a batch that ends early leaves the first photo in storage but
  // does not attach it to the customer.
  EXPECT_EQ(received("PUT", "/storage/").size(), 1u);
  EXPECT_TRUE(received("POST", "/api/customers/" + customer + "/photos").empty());

  // An empty list is a success with no addresses, not an error.
  auto none = upload_photos_batch(settings(), customer, {}, token, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // A registration the service refuses is not a success: the photos would
  // never reach the customer.
  script("POST", "/api/customers/" + customer + "/photos",
         Json::array({{{"status", 422}, {"json", {{"success", false}, {"error", "Too many photos"}}}}}));
  // The photo itself reaches storage here; the failure comes from the registration step, and its
  // text joins the status line with the error the service gave.
  auto refused = upload_photos_batch(settings(), customer, {first.string()}, token, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to register photos (422 Unprocessable Entity): Too many photos");

  // Three refusals use up the whole allowance of one photo, so the error wraps the last reply in
  // the retry count. With a single refusal, as in the batch test above, the upload recovers.
  script("PUT", "/storage/*", Json::array({{{"status", 403}, {"times", 3}}}));
  auto forbidden = upload_photo(settings(), customer, first.string(), token);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error(), "Photo upload failed after 3 retries: Photo upload failed (403 Forbidden)");

  // The file lies one level above media_dir, in neither of the allowed roots from settings(). It
  // must exist, so that the refusal can only come from its place and not from a missing file.
  const fs::path outside = folder.path() / "outside.jpg";
  std::ofstream(outside) << "x";
  auto confined = upload_photo(settings(), customer, outside.string(), token);
  ASSERT_FALSE(confined);
  EXPECT_EQ(confined.error(), "Path is outside allowed directories: " + outside.string());
}

TEST_F(ImageUploadTest, AddressRepliesDecideWhetherTheTransferRuns) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path photo = make_file("p.jpg", 100);
  const std::string address = "/api/customers/" + customer + "/photo_upload_url";
  // Each scripted reply below differs in what is wrong with it: a 200 with nothing to parse, an
  // error status with no body, and a well-formed success that lacks something the upload needs.
  script("POST", address, Json::array({{{"status", 200}, {"body", ""}}}));
  auto empty = upload_photo(settings(), customer, photo.string(), token);
  ASSERT_FALSE(empty);
  // Only the start is checked, because the rest of the text comes from the JSON parser.
  EXPECT_THAT(empty.error(), HasSubstr("Failed to parse photo upload URL response: "));

  script("POST", address, Json::array({{{"status", 414}, {"body", ""}}}));
  auto bodiless = upload_photo(settings(), customer, photo.string(), token);
  ASSERT_FALSE(bodiless);
  // With no body to quote, the status line has to carry the reason.
  EXPECT_EQ(bodiless.error(), "Failed to get photo upload URL: Server answered 414 URI Too Long with an empty body");

  script("POST", address, Json::array({{{"status", 200}, {"json", {{"success", true}, {"upload_url", "x"}, {"public_url", "y"}}}}}));
  auto no_key = upload_photo(settings(), customer, photo.string(), token);
  ASSERT_FALSE(no_key);
  // The reply claims success and gives no error text, so the message stands alone without any
  // detail after it.
  EXPECT_EQ(no_key.error(), "Failed to get photo upload URL");
  // Checked once for the three calls above: none of them may have begun a transfer.
  EXPECT_TRUE(received("PUT", "/storage/").empty());
}

TEST_F(ImageUploadTest, PostersGoUpByVariant) {
  const std::string customer = customer_named("Emma Lindqvist");
  // The .jpg name makes make_file write a JPEG header, without which the poster would be refused
  // for its content.
  const fs::path poster = make_file("poster.jpg", 2000, 5);
  for (const std::string variant : {"poster", "email"}) {
    auto uploaded = upload_thumbnail(settings(), customer, poster.string(), variant, token);
    ASSERT_TRUE(uploaded) << uploaded.error();
    EXPECT_EQ(stored_at(uploaded->video_url), read_file(poster));
    EXPECT_THAT(log_text(), HasSubstr("Thumbnail (" + variant + ") uploaded: " + uploaded->video_url));
  }
  // Both rounds of the loop asked for an address, in order, so entry 1 belongs to the email
  // variant.
  const auto requests = received("POST", "/api/customers/" + customer + "/thumbnail_upload_url");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Json::parse(requests[1]["body"].get<std::string>()), (Json{{"variant", "email"}}));
  EXPECT_EQ(header_of(received("PUT", "/storage/").at(0), "Content-Type"), "image/jpeg");

  // The file is a valid poster, so only the variant name can cause this refusal.
  auto unknown = upload_thumbnail(settings(), customer, poster.string(), "banner", token);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unknown thumbnail variant: banner");
  auto missing = upload_thumbnail(settings(), customer, (media_dir / "no.jpg").string(), "poster", token);
  EXPECT_EQ(missing.error(), "Thumbnail not found: " + (media_dir / "no.jpg").string());
}

TEST_F(ImageUploadTest, PostersGoUpOnlyAsJpegOrPngByContent) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path script_file = media_dir / "poster.jpg";
  // A .jpg name over shell script text: the name must not be enough to get a file uploaded.
  std::ofstream(script_file, std::ios::binary) << "#!/bin/sh\nrm -rf ~\n";
  const fs::path png_named_txt = media_dir / "poster.txt";
  // The reverse case: real PNG signature bytes under a .txt name, which must be accepted.
  std::ofstream(png_named_txt, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "pixels";
  const fs::path pipe = media_dir / "poster-pipe.jpg";
  // Opening a named pipe for reading normally blocks until a writer appears, so the type of the
  // file has to be checked before it is opened, or this test would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path folder_named_jpg = media_dir / "folder.jpg";
  fs::create_directories(folder_named_jpg);

  struct Case {
    fs::path path;
    std::string refusal;  // empty: uploaded
  };
  const Case cases[] = {
      {script_file, "Failed to read thumbnail: not a JPEG or PNG image"},
      {png_named_txt, ""},
      {pipe, "Failed to read thumbnail: not a regular file"},
      {folder_named_jpg, "Failed to read thumbnail: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    // Counted afresh for each row, because the accepted PNG in the second row adds one request
    // that the later rows must not be blamed for.
    const std::size_t asked = received("POST", "/api/customers/" + customer + "/thumbnail_upload_url").size();
    auto uploaded = upload_thumbnail(settings(), customer, c.path.string(), "poster", token);
    if (c.refusal.empty()) {
      ASSERT_TRUE(uploaded) << uploaded.error();
      EXPECT_EQ(stored_at(uploaded->video_url), read_file(c.path));
      continue;
    }
    ASSERT_FALSE(uploaded);
    EXPECT_EQ(uploaded.error(), c.refusal);
    // Refused before any address was asked for.
    EXPECT_EQ(received("POST", "/api/customers/" + customer + "/thumbnail_upload_url").size(), asked);
  }
  // Of the four rows only the PNG may reach storage.
  EXPECT_EQ(received("PUT", "/storage/").size(), 1u);
}

}  // namespace
}  // namespace sorvane::api::upload::testing
