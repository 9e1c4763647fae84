#include "shell/support_log_masks.h"

#include <re2/re2.h>

#include "common/white_space.h"

namespace sorvane::shell {
namespace {

constexpr std::string_view kBearer = "Bearer ";
constexpr std::string_view kRedacted = "[REDACTED]";

// Where the token starting at `from` ends: at white space, a quote or the end.
// Stepping byte by byte is safe in UTF-8: a continuation byte is neither.
std::size_t token_end(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && text[at] != '"' && text[at] != '\'' &&
         common::white_space_length_at(text, at) == 0) {
    ++at;
  }
  return at;
}

std::string mask_bearer_tokens(std::string_view line) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const auto found = line.find(kBearer, at);
    if (found == std::string_view::npos) break;
    const std::size_t token_begin = found + kBearer.size();
    out.append(line.substr(at, token_begin - at)).append(kRedacted);
    at = token_end(line, token_begin);
  }
  out.append(line.substr(at));
  return out;
}

std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  for (auto found = text.find(what); found != std::string_view::npos; found = text.find(what, at)) {
    out.append(text.substr(at, found - at)).append(with);
    at = found + what.size();
  }
  out.append(text.substr(at));
  return out;
}

RE2::Options longest_match() {
  RE2::Options options;
  options.set_longest_match(true);
  return options;
}

// Each pattern is matched left to right without overlap, as long as possible
// at each position. ASCII white space here includes the vertical tab.
const RE2& email_pattern() {
  static const RE2 pattern(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})", longest_match());
  return pattern;
}
const RE2& user_folder_pattern() {
  static const RE2 pattern(R"(/Users/[^/\t\n\x0B\f\r "']+)", longest_match());
  return pattern;
}
// Only where a path starts, so a folder named "home" inside a path stays.
const RE2& linux_user_folder_pattern() {
  static const RE2 pattern(R"((^|[\t\n\x0B\f\r "'=:(\[{,<>])/home/[^/\t\n\x0B\f\r "']+)", longest_match());
  return pattern;
}
// Presigned storage URLs carry their credentials in the query.
const RE2& url_query_pattern() {
  static const RE2 pattern(R"(((?i:https?)://[^\s"'?#]+)\?[^\s"'#]+)", longest_match());
  return pattern;
}
const RE2& token_value_pattern() {
  static const RE2 pattern(R"(\b([A-Za-z_]*[Tt]oken)(["']?[ \t]*[:=][ \t]*["']?)[^\s"'&,;}\]]+)",
                           longest_match());
  return pattern;
}

}  // namespace

std::string mask_support_line(std::string_view line, const std::optional<std::string>& home) {
  std::string text = mask_bearer_tokens(line);
  RE2::GlobalReplace(&text, email_pattern(), "[EMAIL]");
  RE2::GlobalReplace(&text, user_folder_pattern(), "~");
  // A home of "/" would turn every slash into "~" and hide every path.
  if (home && *home != "/") text = replace_all(text, *home, "~");
  // After the home folder itself, so a home that merely contains "/home/"
  // still becomes "~" as a whole.
  RE2::GlobalReplace(&text, linux_user_folder_pattern(), R"(\1~)");
  RE2::GlobalReplace(&text, url_query_pattern(), R"(\1?[REDACTED])");
  RE2::GlobalReplace(&text, token_value_pattern(), R"(\1\2[REDACTED])");
  return text;
}

}  // namespace sorvane::shell
