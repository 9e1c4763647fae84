// The local copy of a support report that could not be relayed.
#include "api/support_report.h"

#include "api/temporary_sibling.h"
#include "platform/folders.h"
#include "platform/os_version.h"
#include "platform/release_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

namespace sorvane::api {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReportsFolderName = "support_reports";
// Reports of one second beyond this many are not worth keeping apart.
constexpr int kMostReportsPerSecond = 100;

// UTC keeps the names in time order when the local clock is set back an hour. With a four-digit
// year the stamp has 15 characters, well within the buffer.
std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &utc);
  return text;
}

// The folder, created 0700 with its parents; an existing one is narrowed to
// 0700 when it is ours (reports hold names and log lines).
common::Expected<fs::path, std::string> reports_folder() {
  // Without a per-user data folder the reports go below the current working directory.
  const fs::path folder = platform::user_data_dir().value_or(".") / platform::kLogFolderName / kReportsFolderName;
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  // The last folder is made by mkdir itself so that it has no wider mode even for a moment. EEXIST
  // is let through because the checks below decide whether what exists can be used.
  if (!error && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::generic_category());
  }
  struct stat facts {};
  // Uses lstat so that a symbolic link of this name is seen as a link and refused by the directory
  // test, not followed.
  if (!error && ::lstat(folder.c_str(), &facts) != 0) error = std::error_code(errno, std::generic_category());
  if (!error && !S_ISDIR(facts.st_mode)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) return common::unexpected("Failed to create report directory: " + error.message());
  // The mask picks the group and other bits: 0755 leaves 0055 and is narrowed, 0700 leaves 0 and
  // is left alone.
  if (facts.st_uid == ::geteuid() && (facts.st_mode & 0077) != 0) ::chmod(folder.c_str(), 0700);
  return folder;
}

}  // namespace

std::string support_report_text(const SupportReport& report) {
  std::string text = fmt::format(
      "SUPPORT REPORT\n==============\nUser: {}\nCustomer: {}\nApp version: {}\nPlatform: {}\nDescription: {}\n\n"
      "--- Logs ---\n{}",
      report.user_name.value_or("unknown"), report.customer_name.value_or("none"), platform::app_version(),
      platform::os_name_and_version(), report.description, report.log_tail.value_or("(not included)"));
  // The images are not part of the copy, so their paths are listed for whoever picks the report up
  // later.
  if (report.screenshot_paths && !report.screenshot_paths->empty()) {
    text += "\n\n--- Screenshots (NOT uploaded — originals on this computer) ---\n";
    text += fmt::format("{}", fmt::join(*report.screenshot_paths, "\n"));
  }
  return text;
}

common::Expected<fs::path, std::string> save_support_report_to_disk(const SupportReport& report) {
  auto folder = reports_folder();
  if (!folder) return folder;
  // Taken once before the loop, so all the names tried share one stamp even if the second changes
  // meanwhile.
  const std::string stamp = utc_stamp();
  const std::string text = support_report_text(report);
  // Number 1 has no suffix, so the names run from report_X.txt and report_X_2.txt to
  // report_X_100.txt, a hundred in all.
  for (int number = 1; number <= kMostReportsPerSecond; ++number) {
    const fs::path file = *folder / (number == 1 ? fmt::format("report_{}.txt", stamp)
                                                 : fmt::format("report_{}_{}.txt", stamp, number));
    // Created exclusively: a report of the same second is never replaced.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name is worth another try; a full disk or a missing permission would fail the
    // same way for the next number.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return common::unexpected(fmt::format("Failed to save report: {}", std::strerror(errno)));
    auto written = write_all(fd, text);
    // close can report a write error that came late. It is recorded only when the writing itself
    // succeeded, so the first error is the one told.
    if (::close(fd) != 0 && written) written = common::unexpected(std::string(std::strerror(errno)));
    // The unfinished file is removed, so a failed save does not leave a partial report under a
    // valid name.
    if (!written) {
      ::unlink(file.c_str());
      return common::unexpected("Failed to save report: " + written.error());
    }
    return file;
  }
  return common::unexpected(
      fmt::format("Failed to save report: {} reports were already saved in this second", kMostReportsPerSecond));
}

}  // namespace sorvane::api
