#include "host/serve_arguments.h"

#include <gtest/gtest.h>

namespace sorvane::host {
namespace {

TEST(ServeArguments, ReadsAnOptionalPort) {
  struct Case {
    std::vector<std::string> args;
    int port;
    bool ok;
  };
  const Case cases[] = {
      {{}, 0, true},
      {{"--port", "8123"}, 8123, true},
      {{"--port", "0"}, 0, true},
      {{"--port"}, 0, false},
      {{"--port", "65536"}, 0, false},
      {{"--port", "-1"}, 0, false},
      {{"--port", "12ab"}, 0, false},
      {{"--host", "0.0.0.0"}, 0, false},
  };
  for (const Case& c : cases) {
    const ServeArguments parsed = parse_serve_arguments(c.args);
    EXPECT_EQ(parsed.error.empty(), c.ok) << parsed.error;
    if (c.ok) EXPECT_EQ(parsed.port, c.port);
  }
}

}  // namespace
}  // namespace sorvane::host
