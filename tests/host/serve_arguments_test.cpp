/*
 * Two tables of argument lists drive these tests. The first goes through parse_serve_arguments and
 * checks the port, the test-control flag and whether an error text came back; the second goes
 * through with_port with the fixed port 41234 and compares the complete new list.
 */
#include "host/serve_arguments.h"

#include <gtest/gtest.h>

namespace sorvane::host {
namespace {

TEST(ServeArguments, ReadsAnOptionalPortAndTheTestControls) {
  struct Case {
    std::vector<std::string> args;
    int port;
    bool ok;
    bool test_controls = false;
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
      {{"--test-controls"}, 0, true, true},
      {{"--port", "8123", "--test-controls"}, 8123, true, true},
      {{"--test-controls=1"}, 0, false},
  };
  for (const Case& c : cases) {
    const ServeArguments parsed = parse_serve_arguments(c.args);
    EXPECT_EQ(parsed.error.empty(), c.ok) << parsed.error;
    // A refused row is judged by its error alone, so the port and flag it lists are not compared.
    if (c.ok) {
      EXPECT_EQ(parsed.port, c.port);
      EXPECT_EQ(parsed.test_controls, c.test_controls);
    }
  }
}

TEST(ServeArguments, ARestartKeepsTheArgumentsWithTheServedPort) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> next;
  };
  const Case cases[] = {
      {{"serve"}, {"serve", "--port", "41234"}},
      {{"serve", "--test-controls"}, {"serve", "--test-controls", "--port", "41234"}},
      {{"serve", "--port", "0", "--test-controls"}, {"serve", "--port", "41234", "--test-controls"}},
      {{"serve", "--port", "8123"}, {"serve", "--port", "41234"}},
  };
  // An existing port value is replaced where it stands; without one, the pair goes at the end.
  for (const Case& c : cases) EXPECT_EQ(with_port(c.args, 41234), c.next);
}

}  // namespace
}  // namespace sorvane::host
