/*
 * Pins how text and settings become request addresses: escaping, the one-segment rule for ids, the
 * address policy and the base URL. The first three tests only compare strings. The last two change
 * SORVANE_API_URL through ScopedEnv: resolve_api_base_url follows each change, while api_base_url
 * keeps its first answer.
 */
#include "../support/scoped_env.h"
#include "api/address_policy.h"
#include "api/api_base_url.h"
#include "api/url_encoding.h"

#include <gtest/gtest.h>

namespace sorvane::api {
namespace {

TEST(PercentEncode, EveryByteButTheUnreservedOnes) {
  // Escaping works on bytes, so the two-byte "ë" gives two escapes. A percent sign is escaped too,
  // so encoding twice changes the text.
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b?c#d e", "a%2Fb%3Fc%23d%20e"},
      {"SORVANE:1001", "SORVANE%3A1001"},
      {"%2F", "%252F"},
      {"Zoë", "Zo%C3%AB"},
      {"", ""},
  };
  for (const auto& [value, encoded] : cases) EXPECT_EQ(percent_encode(value), encoded) << value;
}

TEST(IdSegment, OneEncodedSegmentAndNoDotNames) {
  EXPECT_EQ(*id_segment("10/../x", "customer id"), "10%2F..%2Fx");
  EXPECT_EQ(*id_segment("...", "customer id"), "...");
  for (const char* refused : {"", ".", ".."}) {
    auto segment = id_segment(refused, "customer id");
    ASSERT_FALSE(segment) << refused;
    EXPECT_EQ(segment.error(), std::string("Invalid customer id: \"") + refused + "\"");
  }
}

TEST(AddressPolicy, HttpsEverywherePlainHttpOnlyToLoopback) {
  // Any 127.x.x.x address is loopback, but 127.example.com is an ordinary host name and must not
  // match by prefix.
  for (const char* allowed : {"https://api.example.com/api/customers", "http://127.0.0.1:3000/api/x",
                              "http://127.8.9.10/api", "http://localhost:8080/api", "http://[::1]:99/api"}) {
    EXPECT_EQ(address_refusal(allowed), std::nullopt) << allowed;
  }
  for (const char* refused : {"http://api.example.com/api", "http://127.example.com/api", "ftp://127.0.0.1/api",
                              "/api/customers", "", " https://api.example.com/api"}) {
    EXPECT_NE(address_refusal(refused), std::nullopt) << refused;
  }
  // The refusal never repeats the path, which may hold a QR code.
  EXPECT_EQ(address_refusal("http://api.example.com/api/customers/by_qr/SECRET")->find("SECRET"),
            std::string::npos);
}

TEST(ApiBaseUrl, ResolvedFromTheEnvironment) {
  testing::ScopedEnv env;
  env.set("SORVANE_API_URL", std::nullopt);
  EXPECT_EQ(resolve_api_base_url(), production_api_url());
  EXPECT_EQ(production_api_url().substr(0, 8), "https://");
  // Bytes that are not UTF-8 count as unset. Readable values, even blank or padded ones, come back
  // untouched.
  env.set("SORVANE_API_URL", "\xFF\xFE");
  EXPECT_EQ(resolve_api_base_url(), production_api_url());
  env.set("SORVANE_API_URL", " http://127.0.0.1:4000/ ");
  EXPECT_EQ(resolve_api_base_url(), " http://127.0.0.1:4000/ ");
  env.set("SORVANE_API_URL", "");
  EXPECT_EQ(resolve_api_base_url(), "");
}

TEST(ApiBaseUrl, FixedAfterTheFirstRead) {
  testing::ScopedEnv env;
  env.set("SORVANE_API_URL", "http://127.0.0.1:4001");
  // A copy, since a reference would only be compared with itself below.
  const std::string first = api_base_url();
  env.set("SORVANE_API_URL", "http://127.0.0.1:4002");
  EXPECT_EQ(api_base_url(), first);
  EXPECT_EQ(&api_base_url(), &api_base_url());
}

}  // namespace
}  // namespace sorvane::api
