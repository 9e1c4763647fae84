// Every entry point of the header links and answers through it; those not
// built yet refuse with their generic failure and say so in one line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sorvane_engine.h"

namespace {

struct NotBuilt {
  const char* name;
  std::function<bool()> refuses;
};

class NotBuiltEntryPoints : public ::testing::TestWithParam<NotBuilt> {};

TEST_P(NotBuiltEntryPoints, RefuseAndSaySo) {
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(GetParam().refuses());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(GetParam().name) + ": not built yet\n");
}

INSTANTIATE_TEST_SUITE_P(
    All, NotBuiltEntryPoints,
    ::testing::Values(
        NotBuilt{"native_render_vertical_reel",
                 [] { return native_render_vertical_reel("/a", 0, 1, nullptr, 0, "/b", nullptr) != 0; }},
        NotBuilt{"native_render_vertical_sequence",
                 [] {
                   return native_render_vertical_sequence(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                                          "/b", nullptr) != 0;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeString, ReleasesEngineTextsAndIgnoresNull) {
  native_free_string(nullptr);
  native_free_string(strdup("{}"));
}

}  // namespace
