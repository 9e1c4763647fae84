/*
 * Turns arbitrary bytes into valid UTF-8 in a single walk. sequence_length judges the bytes at the
 * current position, and its sign tells utf8_lossy whether to copy that many bytes or to skip them
 * behind one replacement. Paths take the same walk over their native bytes.
 */
#include "common/path_text.h"

namespace sorvane::common {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `at`, or the length of the
// maximal invalid prefix (at least 1) negated.
int sequence_length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int need;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  // C0 and C1 could only begin overlong two-byte forms, so they end in the -1 case with stray
  // continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // A sequence cut off by the end counts as one fault: a final E2 82 gives -2, hence one
    // replacement for both bytes.
    if (at + i >= s.size()) return -i;
    const unsigned char c = byte(at + i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return -i;
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const int n = sequence_length(bytes, at);
    if (n > 0) {
      text.append(bytes.substr(at, static_cast<size_t>(n)));
      at += static_cast<size_t>(n);
    } else {
      text.append(kReplacement);
      at += static_cast<size_t>(-n);
    }
  }
  return text;
}

std::string path_to_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

std::string_view last_path_component(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace sorvane::common
