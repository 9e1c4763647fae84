/*
 * Checks that a new application state takes its service address from SORVANE_API_URL and otherwise
 * starts empty. Each case sets the variable first, since make_app_state reads it when called.
 */
#include "state/app_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sorvane::state {
namespace {

// Sets or clears SORVANE_API_URL for one case and puts the old value back.
class ApiUrlVariable {
 public:
  explicit ApiUrlVariable(const std::optional<std::string>& value) {
    // Copied into a string because the pointer from getenv may no longer hold after setenv or
    // unsetenv.
    if (const char* old = std::getenv(kName)) saved_ = old;
    if (value) {
      setenv(kName, value->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  ~ApiUrlVariable() {
    if (saved_) {
      setenv(kName, saved_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "SORVANE_API_URL";
  std::optional<std::string> saved_;
};

TEST(AppStateTest, ApiUrlFromTheEnvironment) {
  struct Case {
    std::optional<std::string> variable;
    std::string api_url;
  };
  // A set value is kept untrimmed, even when empty; only an unset variable or one that is not
  // valid UTF-8 gives the default.
  const Case cases[] = {
      {std::nullopt, "http://127.0.0.1:3000"},
      {"https://api.example.test/", "https://api.example.test/"},
      {" http://127.0.0.1:4000 ", " http://127.0.0.1:4000 "},
      {"", ""},
      {"http://h\xFF", "http://127.0.0.1:3000"},
  };
  for (const Case& c : cases) {
    ApiUrlVariable variable(c.variable);
    const AppState state = make_app_state();
    EXPECT_EQ(state.api_url, c.api_url);
    EXPECT_TRUE(state.tracks.empty());
    EXPECT_FALSE(state.current_render_job);
    EXPECT_TRUE(state.videos.empty());
  }
}

}  // namespace
}  // namespace sorvane::state
