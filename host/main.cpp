// The `sorvane` executable: picks the mode from its first word.
#include "shell/invoke_command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char* argv[]) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "invoke") {
    return sorvane::shell::run_invoke_command(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "usage: sorvane invoke NAME [JSON]\n");
  return 2;
}
