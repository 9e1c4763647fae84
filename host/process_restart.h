#pragma once
// Restarting the application: the page asks, the event loop ends and the
// server stops cleanly, then the program starts again in this process from
// its absolute path (the one it was started from, so an update swapped in
// meanwhile is what runs), with the arguments its run chooses (this run's,
// for `serve` with the port it served on).
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::host {

class ProcessRestart {
 public:
  // Takes the program's path now, before anything can replace it.
  ProcessRestart();

  void request() { requested_.store(true); }
  bool requested() const { return requested_.load(); }

  // Replaces this process by the program with `arguments` (after the
  // program's name); returns only when that fails, with exit status 1 after
  // logging why.
  int run(std::vector<std::string> arguments) const;

 private:
  std::atomic<bool> requested_{false};
  std::filesystem::path program_;
  std::string program_error_;
};

// This process's arguments after the program name, from /proc/self/cmdline.
std::vector<std::string> own_arguments();

}  // namespace sorvane::host
