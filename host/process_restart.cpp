/*
 * Replaces the running process with a new run of the same program, keeping the process id and the
 * environment. The path is looked up when ProcessRestart is built, and run uses that stored value.
 * run returns only on failure, with 1.
 */
#include "process_restart.h"

#include "common/log.h"
#include "common/path_text.h"
#include "shell/installation_layout.h"

#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace sorvane::host {

ProcessRestart::ProcessRestart() {
  const auto layout = shell::this_process_installation_layout();
  program_ = layout.executable;
  program_error_ = layout.executable_error;
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // The kernel ends each argument with a NUL, so "app", "--x" and an empty argument read as three
  // entries, and the empty one is kept. The program's name is then dropped, as run supplies its
  // own.
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

int ProcessRestart::run(std::vector<std::string> arguments) const {
  auto logger = log::logger(log::kShell);
  if (program_.empty() || !program_.is_absolute()) {
    logger->error("Cannot restart: the program's path is unknown ({})", program_error_);
    return 1;
  }
  std::string program = program_.string();
  // argv points into program and arguments, so neither may change before execve.
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  logger->info("Restarting {}", common::path_to_text(program_));
  // A successful execve discards this process's memory, and unwritten log lines with it.
  logger->flush();
  // Nothing this run opened reaches the next one.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(program.c_str(), argv.data(), environ);
  logger->error("Cannot restart {}: {}", common::path_to_text(program_), std::strerror(errno));
  return 1;
}

}  // namespace sorvane::host
