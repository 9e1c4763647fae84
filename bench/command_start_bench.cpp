// How soon the command line answers: `sorvane invoke get_harness_auto_combi
// '{}'` timed from spawn to exit (the whole start, the command and the
// exit), best and median of several runs, against the 50 ms the command
// line is allowed. Prints `command_start_ms: ours=... peer=...(allowed)
// ratio=allowed/ours` (above 1: within the allowance).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kAllowedMs = 50.0;
constexpr int kRuns = 15;

// Milliseconds from spawn to exit; negative when the run failed.
double timed_run(const std::string& program) {
  std::vector<std::string> words = {program, "invoke", "get_harness_auto_combi", "{}"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error).parent_path() / "sorvane";
  if (error || !fs::exists(program)) {
    std::fprintf(stderr, "command_start_bench: no sorvane program beside the bench\n");
    return 1;
  }
  timed_run(program);  // the first run pays for the page cache
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    const double ms = timed_run(program);
    if (ms < 0) {
      std::fprintf(stderr, "command_start_bench: `sorvane invoke` failed\n");
      return 1;
    }
    runs.push_back(ms);
  }
  std::sort(runs.begin(), runs.end());
  const double median = runs[runs.size() / 2];
  std::printf("command_start_ms: ours=%.1fms peer=%.1fms(allowed) ratio=%.2f (best %.1fms of %d)\n", median,
              kAllowedMs, kAllowedMs / median, runs.front(), kRuns);
  return 0;
}
