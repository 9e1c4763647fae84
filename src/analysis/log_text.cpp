#include "analysis/log_text.h"

#include <charconv>

namespace sorvane::analysis {

std::string format_log_real(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return "NaN";
  std::string text(buffer, end);
  if (text == "nan" || text == "-nan") return "NaN";
  if (text == "inf") return "inf";
  if (text == "-inf") return "-inf";
  return text;
}

std::string format_byte_list(std::span<const std::uint8_t> bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  if (byte(pos + 1) < lo || byte(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return len;
}

// Bytes of the maximal prefix of an invalid sequence, replaced by one U+FFFD.
std::size_t invalid_prefix_length(std::string_view s, std::size_t pos) {
  std::size_t len = 1;
  const auto lead = static_cast<unsigned char>(s[pos]);
  const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  while (len < want && pos + len < s.size()) {
    // Extend while the bytes seen so far could still start a valid sequence.
    std::string probe(s.substr(pos, len + 1));
    probe.append(want - probe.size(), '\x80');
    if (utf8_sequence_length(probe, 0) == 0) break;
    ++len;
  }
  return len;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (const std::size_t len = utf8_sequence_length(bytes, pos); len > 0) {
      text.append(bytes.substr(pos, len));
      pos += len;
    } else {
      text += "\xEF\xBF\xBD";
      pos += invalid_prefix_length(bytes, pos);
    }
  }
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = utf8_sequence_length(bytes, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

}  // namespace sorvane::analysis
