/*
 * Turns a bundle's template menu entry into one with paths into that bundle, and installs it. The
 * rewriting is pure text work, line by line; the registering step reads the template, has it
 * rewritten and only then touches the entries folder. The finished text goes to a temporary file
 * that is renamed over the target. The two steps use their optionals in opposite ways: an empty
 * one means failure from the rewriting, but success from the registering.
 */
#include "shell/desktop_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/path_text.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;

bool has_control_character(std::string_view text) {
  // The unsigned type matters: where char is signed, bytes from 0x80 up, as in UTF-8 names, would
  // be negative and count as below 0x20.
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// A string value of an entry: backslashes are escaped.
std::string entry_value(std::string_view text) {
  std::string value;
  for (const char c : text) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// One argument of Exec: quoted when it holds a reserved character, with
// the characters that stay special inside quotes escaped; `%` is doubled so
// it is not read as a field code.
std::string exec_argument(std::string_view text) {
  constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string plain;
  // Doubling comes before the check for reserved characters: /opt/50%/bin becomes /opt/50%%/bin
  // and, with no reserved character in it, stays unquoted.
  for (const char c : text) {
    if (c == '%') plain += '%';
    plain += c;
  }
  if (plain.find_first_of(kReserved) == std::string::npos) return plain;
  std::string quoted = "\"";
  for (const char c : plain) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The text before the first equals sign without trailing spaces, so "Exec = a" gives Exec. A line
// without the sign gives an empty key, and a localized Icon[de] is a different key from Icon.
std::string_view key_of(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = line.substr(0, equals);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return key;
}

std::string errno_text(const std::string& action, const fs::path& path) {
  return action + " " + common::path_to_text(path) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> desktop_entry_for(const fs::path& bundle, std::string_view template_text) {
  const std::string folder = bundle.string();
  // A newline in the path would end the value's line, and the rest would be read as another line
  // of the entry.
  if (has_control_character(folder)) return std::nullopt;
  const std::string program = (bundle / "bin" / "sorvane").string();
  const std::string icon = (bundle / "share" / "icons" / "hicolor" / "256x256" / "apps" / "sorvane.png").string();
  // Two layers in this order: argument quoting, then string escaping over it. A $ in the path
  // becomes \$ inside the quotes and \\$ in the file, so that undoing the string escape leaves \$
  // for the command line.
  const std::string exec_line = "Exec=" + entry_value(exec_argument(program));
  // TryExec is a plain path and not a command line, so it gets the string escaping alone.
  const std::string try_exec_line = "TryExec=" + entry_value(program);
  const std::string icon_line = "Icon=" + entry_value(icon);

  std::ostringstream entry;
  std::istringstream lines{std::string(template_text)};
  bool in_main_group = false;
  bool main_group_seen = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() == '[') {
      // Written before the next header, because after it the line would belong to the next group.
      if (in_main_group) entry << try_exec_line << '\n';  // the group ends
      in_main_group = line == "[Desktop Entry]";
      main_group_seen = main_group_seen || in_main_group;
    } else if (in_main_group) {
      const std::string_view key = key_of(line);
      // Dropped, since a fresh TryExec is added when the group ends and the key would otherwise
      // appear twice.
      if (key == "TryExec") continue;
      if (key == "Exec") line = exec_line;
      if (key == "Icon") line = icon_line;
    }
    entry << line << '\n';
  }
  // When the main group is the last one, no header follows to trigger the write in the loop.
  if (in_main_group) entry << try_exec_line << '\n';
  if (!main_group_seen) return std::nullopt;
  return entry.str();
}

std::optional<std::string> register_desktop_entry(const fs::path& bundle, const fs::path& entries_folder) {
  const fs::path template_file = bundle / "share" / "applications" / kDesktopEntryName;
  std::ifstream in(template_file, std::ios::binary);
  if (!in) return "read " + common::path_to_text(template_file) + ": the folder has no menu entry";
  const std::string template_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto entry = desktop_entry_for(bundle, template_text);
  if (!entry) return "the menu entry cannot name " + common::path_to_text(bundle);

  std::error_code error;
  fs::create_directories(entries_folder, error);
  if (error) return "create " + common::path_to_text(entries_folder) + ": " + error.message();
  const fs::path target = entries_folder / kDesktopEntryName;
  // Lies in the target's own folder so that the rename stays within one folder. Process 4321 uses
  // .sorvane.desktop.4321, apart from another process registering at the same time.
  const fs::path temporary = entries_folder / (std::string(".") + std::string(kDesktopEntryName) + "." +
                                               std::to_string(::getpid()));
  ::unlink(temporary.c_str());
  // O_EXCL demands a new file, which is why a leftover of the same name is unlinked just before.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno_text("create", temporary);
  std::size_t written = 0;
  while (written < entry->size()) {
    const ssize_t n = ::write(fd, entry->data() + written, entry->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Taken before close and unlink, which may overwrite errno.
      const std::string failure = errno_text("write", temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      return failure;
    }
    written += static_cast<std::size_t>(n);
  }
  // Closing can report a late write error; the rename is then skipped and the target keeps its old
  // content.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string failure = errno_text("write", target);
    ::unlink(temporary.c_str());
    return failure;
  }
  return std::nullopt;
}

}  // namespace sorvane::shell
