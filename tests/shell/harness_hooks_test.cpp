// The automation hooks read the environment afresh at every call.
#include "../support/scoped_env.h"
#include "shell/harness_hooks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::shell {
namespace {

// One row of a table: the label shown when a check fails, the value put into the environment, and
// the hook's expected answer. An unset variable and an empty one are separate inputs.
struct EnvCase {
  const char* what;
  std::optional<std::string> value;  // nullopt: unset
  std::optional<std::string> answer;
};

// Blankness is judged by Unicode, so a lone no-break space (C2 A0) counts as blank. The check does
// not alter the token: " tok123" comes back with its leading blank. Bytes that are not valid UTF-8
// give no token.
TEST(HarnessAuth, HandsOverANonBlankTokenExactlyAsSet) {
  const EnvCase cases[] = {
      {"unset", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"three blanks", "   ", std::nullopt},
      {"tabs, newline and a no-break space", "\t\n\xC2\xA0", std::nullopt},
      {"plain token", "tok123", "tok123"},
      {"leading blank kept", " tok123", " tok123"},
      {"not UTF-8", "tok\xFF", std::nullopt},
  };
  sorvane::testing::ScopedEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.set("SORVANE_HARNESS_TOKEN", c.value);
    // The hook runs once per row in the same process, so an answer remembered from the first row
    // would fail at "plain token".
    EXPECT_EQ(get_harness_auth(), c.answer);
  }
}

// Trimming touches the ends only and the remaining word must match as a whole. "  HandCam "
// becomes "HandCam", then "handcam", and is accepted; "hand cam" keeps its inner blank and
// "handcam2" its suffix, so neither gives a mode.
TEST(HarnessAutoCombi, TrimsLowerCasesAndKnowsTwoModes) {
  const EnvCase cases[] = {
      {"unset", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"mixed case with blanks around", "  HandCam ", "handcam"},
      {"upper case", "OUTSIDE", "outside"},
      {"Unicode blanks around", "\xE3\x80\x80handcam\xC2\xA0", "handcam"},
      {"blank inside", "hand cam", std::nullopt},
      {"suffix", "handcam2", std::nullopt},
      {"other word", "tandem", std::nullopt},
      {"not UTF-8", "outside\xFF", std::nullopt},
      // Full lower-casing maps U+0130 to "i" and a combining dot.
      {"dotted capital I", "OUTS\xC4\xB0" "DE", std::nullopt},
  };
  sorvane::testing::ScopedEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.set("SORVANE_HARNESS_AUTOCOMBI", c.value);
    EXPECT_EQ(get_harness_auto_combi(), c.answer);
  }
}

// Unset, invalid and unknown values all fall back to false. " Preview\n" is trimmed and
// lower-cased to "preview" and gives true.
TEST(HarnessRenderQuality, OnlyPreviewAsksForThePreviewPreset) {
  const struct {
    const char* what;
    std::optional<std::string> value;
    bool preview;
  } cases[] = {
      {"unset", std::nullopt, false},
      {"empty", "", false},
      {"preview with blanks and capitals", " Preview\n", true},
      {"final", "Final", false},
      {"other word", "fast", false},
      {"not UTF-8", "preview\xFF", false},
  };
  sorvane::testing::ScopedEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.set("SORVANE_HARNESS_RENDER_QUALITY", c.value);
    EXPECT_EQ(harness_renders_preview(), c.preview);
  }
}

}  // namespace
}  // namespace sorvane::shell
