#include "bundle_swap.h"

#include "common/log.h"
#include "common/path_text.h"
#include "link_confinement.h"
#include "shell/installation_layout.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTar = "/usr/bin/tar";
constexpr std::size_t kMaxTarMessage = 2000;

std::runtime_error step_failed(std::string_view step, int error) {
  return std::runtime_error(fmt::format("Failed to install the update: {}: {} (os error {})", step,
                                        std::strerror(error), error));
}

// Removes a folder of ours; a leftover only costs disk space, so failures
// are logged, not thrown.
void remove_quietly(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) {
    log::logger(log::kShell)->warn("Could not remove {}: {}", common::path_to_text(folder), error.message());
  }
}

// The unpacked package must be a real `Sorvane.app` folder: a link at the
// top would install as a link to a folder elsewhere, and a link inside that
// leads out would make the installation reach outside itself.
void check_unpacked_links(const fs::path& staging) {
  std::error_code error;
  for (fs::directory_iterator entries(staging, error); !error && entries != fs::directory_iterator();
       entries.increment(error)) {
    const bool link = entries->is_symlink(error);
    if (error) break;
    if (link) {
      throw std::runtime_error(fmt::format("Failed to install the update: the package's {} is a symbolic link",
                                           common::path_to_text(entries->path().filename())));
    }
  }
  if (error) throw step_failed("read the unpacked package", error.value());
  // Without the folder there are no links to follow; the program check
  // that comes next refuses the package.
  const fs::path fresh = staging / shell::kBundleName;
  struct stat folder{};
  if (::lstat(fresh.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
  if (const auto link = first_escaping_link(fresh)) {
    throw std::runtime_error(fmt::format("Failed to install the update: the package's link {}/{} leads outside {}",
                                         shell::kBundleName, common::path_to_text(*link), shell::kBundleName));
  }
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

void unpack_tar_gz(const fs::path& archive, const fs::path& into) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw step_failed("unpack", errno);
  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), pipe_ends[1], STDERR_FILENO);
  std::vector<std::string> args = {kTar, "--extract", "--gzip", "--no-same-owner", "--file", archive.string(),
                                   "--directory", into.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawn_error = ::posix_spawn(&child, kTar, actions.get(), nullptr, argv.data(), environ);
  ::close(pipe_ends[1]);
  if (spawn_error != 0) {
    ::close(pipe_ends[0]);
    throw step_failed("start tar", spawn_error);
  }
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (message.size() < kMaxTarMessage) message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    throw std::runtime_error("Failed to install the update: unpack: " +
                             (message.empty() ? std::string("tar failed") : message));
  }
}

void replace_bundle_with_package(const fs::path& bundle, const fs::path& package,
                                 const UnpackedBundleCheck& check) {
  struct stat installed{};
  if (::lstat(bundle.c_str(), &installed) != 0) throw step_failed("find the installed app", errno);
  if (!S_ISDIR(installed.st_mode)) throw step_failed("find the installed app", ENOTDIR);

  // Beside the installed folder, so the swap is a rename on one file system.
  const fs::path staging = bundle.parent_path() / fmt::format("{}.update-{}", bundle.filename().string(), ::getpid());
  remove_quietly(staging);  // a leftover of an earlier run that was cut short
  if (::mkdir(staging.c_str(), 0755) != 0) throw step_failed("prepare the update folder", errno);

  bool previous_stranded = false;  // then the staging folder holds the only old copy
  try {
    unpack_tar_gz(package, staging);
    check_unpacked_links(staging);
    const fs::path fresh = staging / shell::kBundleName;
    struct stat program{};
    if (::lstat((fresh / shell::kBundleExecutable).c_str(), &program) != 0 || !S_ISREG(program.st_mode)) {
      throw std::runtime_error(fmt::format("Failed to install the update: the package holds no {}/{}",
                                           shell::kBundleName, shell::kBundleExecutable));
    }
    if (check) check(fresh);
    // One atomic step: the new folder takes the installed name and the old
    // one the staging name. File systems without the exchange get two
    // renames, the old folder kept until the new one is in place.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) throw step_failed("swap in the new app", errno);
      const fs::path previous = staging / "previous";
      if (::rename(bundle.c_str(), previous.c_str()) != 0) throw step_failed("move the installed app aside", errno);
      if (::rename(fresh.c_str(), bundle.c_str()) != 0) {
        const int error = errno;
        if (::rename(previous.c_str(), bundle.c_str()) != 0) {
          previous_stranded = true;
          log::logger(log::kShell)->error("The previous app could not be put back; it is at {}",
                                          common::path_to_text(previous));
          throw step_failed("swap in the new app (the previous app is at " + common::path_to_text(previous) + ")",
                            error);
        }
        throw step_failed("swap in the new app", error);
      }
    }
  } catch (...) {
    if (!previous_stranded) remove_quietly(staging);
    throw;
  }
  remove_quietly(staging);  // now the old app
}

}  // namespace sorvane::host
