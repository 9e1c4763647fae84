/*
 * Checks the text that a failed service call turns into, one table row per mix of status, error,
 * errors list and body, and then the status text and body excerpt helpers on their own. Together
 * the rows fix an order: a 401 ignores all detail, a usable single error comes next, then the
 * joined list, then the body. The rows share no state, so a new one can go anywhere in the table.
 */
#include "api/api_error_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane::api {
namespace {

using Texts = std::vector<std::string>;

// Appends whole pieces, so a character of several bytes stays intact; the fill constructor of
// std::string repeats a single char only.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A null optional and an empty value are different inputs: a blank error still keeps the errors
// list from being used, while a null one lets it through.
struct FormatterCase {
  const char* name;
  long status;
  std::optional<std::string> error;
  std::optional<Texts> errors;
  std::string body;
  std::string expected;
};

TEST(ApiErrorMessage, DetailTable) {
  // é takes two bytes in UTF-8, so this is 2000 bytes; a cut at 300 bytes would leave 150
  // characters and fail its row.
  const std::string long_multibyte = repeat("é", 1000);
  const FormatterCase cases[] = {
      {"401 ignores every detail", 401, "bad token", Texts{"x"}, "body",
       "Session expired while trying to upload. Sign in again, then retry."},
      {"error wins over errors", 422, "Email is invalid", Texts{"a", "b"}, "body",
       "Failed to upload (422 Unprocessable Entity): Email is invalid"},
      {"error kept untrimmed", 500, " boom ", std::nullopt, "body",
       "Failed to upload (500 Internal Server Error):  boom "},
      {"blank error with errors gives the body", 400, "  ", Texts{"a", "b"}, "the body",
       "Failed to upload (400 Bad Request): the body"},
      {"errors joined", 409, std::nullopt, Texts{"first", "second"}, "body",
       "Failed to upload (409 Conflict): first, second"},
      {"empty errors list gives the body", 409, std::nullopt, Texts{}, "the body",
       "Failed to upload (409 Conflict): the body"},
      {"no detail and an empty body", 503, std::nullopt, std::nullopt, "",
       "Failed to upload (503 Service Unavailable): "},
      {"1000 multibyte characters cut to 300 characters", 502, std::nullopt, std::nullopt, long_multibyte,
       "Failed to upload (502 Bad Gateway): " + repeat("é", 300)},
      {"unknown status code", 599, "x", std::nullopt, "",
       "Failed to upload (599 <unknown status code>): x"},
      {"a success status is written as given", 200, "Not allowed", std::nullopt, "",
       "Failed to upload (200 OK): Not allowed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(api_error_message("upload", c.status, c.error, c.errors, c.body), c.expected) << c.name;
  }
}

TEST(ApiErrorMessage, StatusTextAndExcerpt) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(201), "201 Created");
  // 299 lies in the success range but has no registered reason phrase, so the number stays and a
  // placeholder follows.
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
  EXPECT_EQ(body_excerpt("short"), "short");
  // Bytes that are not UTF-8 never reach a failure text as they are.
  EXPECT_EQ(body_excerpt("a\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sorvane::api
