/*
 * Keeps the record of a multipart upload in a JSON file, so that a later call can pick it up
 * again. upload_state_path derives the file's place from customer and video path, and the other
 * file functions take that path as their argument. Loading and the ownership test both parse
 * through read_state_file, but only loading looks at the age. Nothing is held in memory between
 * calls: the file itself is what competing attempts share.
 */
#include "api/upload/upload_state.h"

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/log.h"

#include <xxhash.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sorvane::api::upload {
namespace fs = std::filesystem;
namespace {

std::optional<MultipartUploadState> read_state_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto state = common::read_json_text<MultipartUploadState>(text.str());
  if (!state) return std::nullopt;
  return std::move(*state);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of text[at, at + count) as a number; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // Too short a text counts as a failed read, so callers may ask past the end without testing the
  // length first.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Nanoseconds since 1970 of an RFC 3339 date-time ("2026-03-14T09:26:53.120+02:00").
std::optional<long long> rfc3339_nanos(std::string_view text) {
  // The shortest valid text has 20 characters, 19 for date and time and one for a Z. The length
  // test must come first because the fixed positions after it are read unchecked.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  std::tm fields{};
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  // Second 60 admits a leap second, which timegm carries into the next minute.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  long long fraction_nanos = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t first = at;
    long long scale = 100'000'000;
    // The first digit is worth 100,000,000 ns and each later one a tenth of that: .120 gives
    // 100,000,000 + 20,000,000. From the tenth digit on the scale is 0, so further digits are
    // accepted but add nothing.
    for (; at < text.size() && is_digit(text[at]); ++at, scale /= 10) fraction_nanos += (text[at] - '0') * scale;
    if (at == first) return std::nullopt;
  }
  long long offset = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int hours = digits(text, at + 1, 2), minutes = digits(text, at + 4, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || at + 3 >= text.size() || text[at + 3] != ':') {
      return std::nullopt;
    }
    // +02:00 gives 7200 seconds, subtracted at the end: 09:26:53 there is 07:26:53 UTC.
    offset = (text[at] == '+' ? 1 : -1) * (hours * 3600LL + minutes * 60LL);
    at += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone makes the whole text invalid.
  if (at != text.size()) return std::nullopt;
  // std::tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply the machine's own time zone.
  return (static_cast<long long>(timegm(&fields)) - offset) * 1'000'000'000LL + fraction_nanos;
}

}  // namespace

// A time stamp ahead of now gives a negative age, or 0 when it is less than a second ahead.
std::optional<long long> age_in_seconds(std::string_view text, std::chrono::system_clock::time_point now) {
  const auto then = rfc3339_nanos(text);
  if (!then) return std::nullopt;
  const auto now_nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Whole seconds, truncated toward zero.
  return (static_cast<long long>(now_nanos) - *then) / 1'000'000'000LL;
}

common::Expected<fs::path, std::string> upload_state_path(const std::optional<fs::path>& app_data_dir,
                                                          const std::string& customer_id,
                                                          const std::string& video_path) {
  if (customer_id.empty() || customer_id.find('/') != std::string::npos ||
      customer_id.find('\0') != std::string::npos) {
    return common::unexpected(fmt::format("Invalid customer id for upload state: \"{}\"", customer_id));
  }
  if (!app_data_dir) return common::unexpected(std::string("Failed to get app data dir: no per-user data folder"));
  const fs::path folder = *app_data_dir / "uploads";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return common::unexpected("Failed to create uploads dir: " + error.message());
  // The path is hashed as given, so two spellings of one file get two state files. Changing the
  // hash or the name format would leave existing records unfound.
  const XXH64_hash_t digest = XXH3_64bits(video_path.data(), video_path.size());
  return folder / fmt::format("{}.{:016x}.json", customer_id, digest);
}

std::optional<MultipartUploadState> load_upload_state(const fs::path& path, std::chrono::system_clock::time_point now) {
  auto state = read_state_file(path);
  if (!state) return std::nullopt;
  // At 90,000 seconds the record is dropped, at 89,999 it is kept. A time stamp that cannot be
  // parsed yields no age, and the record is then kept too. The file stays on disk in either case.
  if (const auto age = age_in_seconds(state->created_at, now); age && *age >= kStaleUploadAge.count()) {
    log::logger(log::kApi)->info("Discarding stale upload state ({}h old)", *age / 3600);
    return std::nullopt;
  }
  return state;
}

// Gives nothing on success and the error text on failure.
std::optional<std::string> save_upload_state(const fs::path& path, const MultipartUploadState& state) {
  std::string text;
  try {
    text = common::to_json_value(state).dump(2);
  } catch (const std::exception& error) {
    return fmt::format("Failed to serialize upload state: {}", error.what());
  }
  // The temporary file lies in the same folder because rename replaces a file in one step only
  // within one file system. The nonce keeps attempts of different owners from writing to the same
  // temporary file.
  const fs::path temporary = path.string() + ".tmp-" + state.owner_nonce;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return fmt::format("Failed to write upload state: {}", std::strerror(errno));
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Taken before the cleanup, which may overwrite errno.
    const std::string cause = std::strerror(errno);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "Failed to persist upload state: " + cause;
  }
  return std::nullopt;
}

void clear_upload_state(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A missing or invalid file gives false, so clearing the state also takes the slot from its
// holder.
bool owns_upload_slot(const fs::path& path, const std::string& nonce) {
  const auto state = read_state_file(path);
  return state && (state->owner_nonce.empty() || state->owner_nonce == nonce);
}

}  // namespace sorvane::api::upload
