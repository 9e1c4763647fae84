#pragma once
// Runs a program in a child process with an environment of the test's
// choosing, so that logging and environment changes stay out of the test.
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::testing {

struct ChildResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `environment`: "NAME=value" entries, the child's whole environment.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      const std::filesystem::path& working_dir = {});

}  // namespace sorvane::testing
