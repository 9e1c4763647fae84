/*
 * Checks the helpers that keep personal values out of log text: the masking of a QR code, the
 * trimming of white space and the redaction of a reply body. The redaction test builds its
 * expected text with the masking function, so the exact masked form is fixed in the first test
 * alone.
 */
#include "api/log_redaction.h"
#include "common/qr_mask.h"
#include "common/white_space.h"

#include <gtest/gtest.h>

namespace sorvane::api {
namespace {

TEST(MaskQr, LengthsAndCharacters) {
  const std::string c33(33, 'a');
  // 11 + 17 + 6 = 34 characters, one more than the longest code hidden whole. The first 11 and the
  // last 6 stay readable and the 17 between them become dots.
  const std::string c34 = "ABCDEFGHIJK" + std::string(17, 'x') + "UVWXYZ";
  const std::pair<std::string, std::string> cases[] = {
      {"", "[redacted]"},
      {"SORVANE:1001", "[redacted]"},
      {c33, "[redacted]"},
      {"  \t" + c33 + "\u3000 ", "[redacted]"},  // surrounding white space does not count
      {c34, "ABCDEFGHIJK...UVWXYZ"},
      {" " + c34 + "\n", "ABCDEFGHIJK...UVWXYZ"},
      // Cut at characters, never inside one.
      {"ééééééééééé" + std::string(17, '-') + "øøøøøø", "ééééééééééé...øøøøøø"},
  };
  for (const auto& [code, masked] : cases) EXPECT_EQ(common::mask_qr(code), masked) << code;
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceOnly) {
  EXPECT_EQ(common::trim_white_space("\u00A0 2026-05-01\u2003\r\n"), "2026-05-01");
  EXPECT_EQ(common::trim_white_space("\u200Bx"), "\u200Bx");  // zero-width space is not white space
  // A byte that is not UTF-8 counts as text and is kept unchanged.
  EXPECT_EQ(common::trim_white_space("x\xFF"), "x\xFF");
  EXPECT_TRUE(common::is_blank(" \t\u3000"));
}

TEST(RedactCustomerValues, PersonalValuesHidden) {
  const std::string code = "SORVANE-BOOKING-2026-05-01-TANDEM-0042";
  // The phone number holds escaped quotes: ending the value at the first quote mark would leave
  // 0100 readable. The address inside the error text has no field name to go by and gets a marker
  // of its own.
  const std::string body = R"({"customer":{"id":"7","name":"Ann","email":"ann@example.com","phone":"+1 555 \"0100\"",)"
                           R"("qr_code":")" + code + R"("},"error":"bob@example.org exists"})";
  EXPECT_EQ(redact_customer_values(body),
            R"({"customer":{"id":"7","name":"Ann","email":"[redacted]","phone":"[redacted]",)"
            R"("qr_code":")" + common::mask_qr(code) + R"("},"error":"[email] exists"})");
  // A body cut mid-value still hides what it holds.
  EXPECT_EQ(redact_customer_values(R"({"email": "ann@exa)"), R"({"email": "[redacted])");
}

}  // namespace
}  // namespace sorvane::api
