#pragma once
// Where the real camera samples are: $SORVANE_SHARED_FIXTURES, else a
// `shared/fixtures` folder next to the checkout or one level further up
// (a worktree lives one folder deeper than the main checkout).
#include <cstdlib>
#include <filesystem>

namespace sorvane::analysis::testing {

inline std::filesystem::path shared_fixtures_dir() {
  if (const char* env = std::getenv("SORVANE_SHARED_FIXTURES"); env && *env) return env;
  const std::filesystem::path configured = SORVANE_SHARED_FIXTURES;
  if (std::filesystem::is_directory(configured)) return configured;
  const std::filesystem::path source = SORVANE_SOURCE_DIR;
  for (auto dir = source.parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "shared" / "fixtures")) return dir / "shared" / "fixtures";
  }
  return configured;
}

inline std::filesystem::path gpmf_sample(const char* name) {
  return shared_fixtures_dir() / "gpmf" / name;
}

}  // namespace sorvane::analysis::testing
