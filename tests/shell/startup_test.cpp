#include "shell/startup.h"

#include <pthread.h>

#include <gtest/gtest.h>

namespace sorvane::shell {
namespace {

TEST(ConfigBuilderThread, RunsWithAnEightMebibyteStack) {
  size_t stack = 0;
  std::string name;
  const AppConfig config = build_config_on_own_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return build_app_config();
  });
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "config-builder");
  EXPECT_EQ(config.identifier, "video.sorvane.desktop");
  EXPECT_EQ(config.version, "1.6.0");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.width, 1400);
  EXPECT_EQ(config.window.min_height, 700);
}

TEST(ConfigBuilderThread, FailureBecomesConfigBuildError) {
  try {
    build_config_on_own_thread([]() -> AppConfig { throw std::runtime_error("no page"); });
    FAIL() << "expected a failure";
  } catch (const ConfigBuildError& error) {
    EXPECT_STREQ(error.what(), "The generated configuration failed during creation: no page");
  }
}

}  // namespace
}  // namespace sorvane::shell
