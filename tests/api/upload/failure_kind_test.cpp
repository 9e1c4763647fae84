// The kind marks of the delivery commands' rejections: read from where the
// texts put the kind, never from digits or words inside a path or a cause.
#include "api/upload/failure_kind.h"

#include <gtest/gtest.h>

namespace sorvane::api::upload {
namespace {

// The kind can stand at the start of a text or behind an outer prefix, as in "Upload failed after
// 3 attempts: Network error: ...", so looking at the beginning alone would miss it. Searching for
// the bare words would go wrong the other way, as the kOther cases show.
TEST(FailureKind, ReadsTheKindWhereTheTextsPutIt) {
  struct Case {
    const char* text;
    FailureKind kind;
  };
  // A 401 counts as the status in brackets after the failed step, as in "Upload failed (401
  // Unauthorized)". In "(404 Not Found): Customer 401 not found" the status is 404, so the result
  // is kOther.
  const Case cases[] = {
      {"Session expired while trying to mark video complete. Sign in again, then retry.", FailureKind::kSignIn},
      {"Failed to mark video complete (401 Unauthorized): empty response body", FailureKind::kSignIn},
      {"Upload failed (401 Unauthorized): denied", FailureKind::kSignIn},
      {"Failed to get upload URL: Session expired while trying to get upload URL. Sign in again, then retry.",
       FailureKind::kSignIn},
      {"Network error: network error: Could not connect to server", FailureKind::kNetwork},
      {"Upload failed after 3 attempts: Network error: timeout: Operation timed out. File preserved at: /r/a.mp4",
       FailureKind::kNetwork},
      {"Photo upload failed after 3 retries: Photo upload network error: Connection reset", FailureKind::kNetwork},
      {"Failed to register photos: timeout: Operation timed out after 45000 ms", FailureKind::kNetwork},
      {"Part 2 failed after 5 retries: Part 2 network error: Connection refused", FailureKind::kNetwork},
      // A "401" or "network" that is not the kind: a path, a byte count, a service message.
      {"Rendered video file not found: /home/op/renders/401/Ann.mp4. The file may have been moved or deleted.",
       FailureKind::kOther},
      {"Upload failed after 3 attempts: Upload failed (500 Internal Server Error): wrote 4011 bytes. File preserved "
       "at: /r/network/a.mp4",
       FailureKind::kOther},
      {"Failed to update customer contact (404 Not Found): Customer 401 not found", FailureKind::kOther},
      {"Thumbnail not found: /tmp/Unauthorized_poster.jpg", FailureKind::kOther},
      {"Customer network timeout policy rejected", FailureKind::kOther},
  };
  // A mismatch does not stop the loop, and the printed text tells which case it was.
  for (const Case& c : cases) EXPECT_EQ(failure_kind(c.text), c.kind) << c.text;
}

// The mark and one space go in front and the text behind them stays unchanged.
TEST(FailureKind, MarksOnlySignInAndNetworkFailures) {
  EXPECT_EQ(marked_with_kind("Session expired while trying to upload video. Sign in again, then retry."),
            "[sign-in] Session expired while trying to upload video. Sign in again, then retry.");
  EXPECT_EQ(marked_with_kind("Network error: timeout: Operation timed out"),
            "[network] Network error: timeout: Operation timed out");
  // A failure of the kind kOther gets no mark, so readers must accept texts without one.
  EXPECT_EQ(marked_with_kind("Failed to create customer"), "Failed to create customer");
}

}  // namespace
}  // namespace sorvane::api::upload
