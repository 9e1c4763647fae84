#pragma once
// Standard output kept for the lines a caller reads from it (a command's
// answer, the server's URL): while this object lives, everything else the
// process writes to standard output (the engine's console lines, libraries)
// goes to standard error instead.
#include <string_view>

namespace sorvane::shell {

class ReservedStdout {
 public:
  ReservedStdout();
  // Puts standard output back, so a process started by exec after this
  // (a restart) writes to it again.
  ~ReservedStdout();
  ReservedStdout(const ReservedStdout&) = delete;
  ReservedStdout& operator=(const ReservedStdout&) = delete;

  // Writes `text` to the reserved standard output, whole.
  void write(std::string_view text) const;

 private:
  int reserved_fd_ = -1;
};

}  // namespace sorvane::shell
