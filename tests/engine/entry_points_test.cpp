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
        NotBuilt{"native_render_sequence_with_music",
                 [] {
                   return native_render_sequence_with_music(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0,
                                                            nullptr, false, nullptr, -1, -1, 0, nullptr,
                                                            nullptr, 0, nullptr, nullptr, -1, 0, 0, 0,
                                                            false, 0) == -5;
                 }},
        NotBuilt{"native_render_sequence_branded",
                 [] {
                   const double reserved = 0.0;
                   return native_render_sequence_branded(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0,
                                                         nullptr, false, nullptr, nullptr, nullptr,
                                                         nullptr, &reserved, nullptr, -1, -1, 0, nullptr,
                                                         nullptr, 0, nullptr, nullptr, -1, 0, 0, 0, false,
                                                         0) == -5;
                 }},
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
