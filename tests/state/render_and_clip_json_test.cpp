/*
 * Pins the exact JSON written for render jobs and for video details, including key order, status
 * names and number format. Only writing is covered. Optional values without content appear as null
 * and keep their key.
 */
#include "state/render_job.h"
#include "state/video_info.h"

#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sorvane::state {
namespace {

using common::to_json_text;

TEST(RenderJobJsonTest, StatusNamesAndAbsentError) {
  // A progress of 0.0 has to come out as 0.0 and not as 0, so it still reads as a fractional
  // number.
  RenderJob job{"0b5e", "/media/a.mp4", "/home/u/Movies/out.mp4", 0.0, RenderStatus::Processing,
                "2026-03-14T09:26:53.120+00:00", std::nullopt};
  EXPECT_EQ(to_json_text(job),
            R"({"id":"0b5e","video_path":"/media/a.mp4","output_path":"/home/u/Movies/out.mp4","progress":0.0,)"
            R"("status":"Processing","started_at":"2026-03-14T09:26:53.120+00:00","error":null})");

  struct Case {
    RenderStatus status;
    const char* json;
  };
  const Case cases[] = {
      {RenderStatus::Queued, R"("Queued")"},       {RenderStatus::Processing, R"("Processing")"},
      {RenderStatus::Encoding, R"("Encoding")"},   {RenderStatus::Uploading, R"("Uploading")"},
      {RenderStatus::Complete, R"("Complete")"},   {RenderStatus::Failed, R"("Failed")"},
      {RenderStatus::Cancelled, R"("Cancelled")"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json_text(c.status), c.json);

  job.status = RenderStatus::Failed;
  // JSON has no form for NaN, so the writer puts null in its place and the text stays valid.
  job.progress = std::numeric_limits<double>::quiet_NaN();
  job.error = "Export failed";
  const std::string failed = to_json_text(job);
  // Looks for two neighbouring members together, which also fixes their order.
  EXPECT_NE(failed.find(R"("progress":null,"status":"Failed")"), std::string::npos) << failed;
  EXPECT_TRUE(failed.ends_with(R"("error":"Export failed"})")) << failed;
}

TEST(VideoInfoJsonTest, MetadataAnswerWithoutCustomer) {
  // The last three values are the QR code and the customer's id and name, all absent here.
  const VideoInfo info{"7c9e", "/media/card/DCIM/100GOPRO/GX010001.MP4", "GX010001.MP4", 42.5, 3840, 2160,
                       59.94, "2025-06-01T14:03:09", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(to_json_text(info),
            R"({"id":"7c9e","path":"/media/card/DCIM/100GOPRO/GX010001.MP4","filename":"GX010001.MP4",)"
            R"("duration":42.5,"width":3840,"height":2160,"fps":59.94,"created_at":"2025-06-01T14:03:09",)"
            R"("qr_code":null,"customer_id":null,"customer_name":null})");
}

}  // namespace
}  // namespace sorvane::state
