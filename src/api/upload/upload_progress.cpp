/*
 * Keeps one progress entry per id in a process-wide map and copies each write into four atomic
 * counters. Trackers hold only an id, so separate trackers with the same id share an entry. The
 * byte and part setters go through write_entry, which changes the entry under the lock, recomputes
 * its percentage and then stores the counters. Reads prefer the entry and fall back on the
 * counters only for the global id.
 */
#include "api/upload/upload_progress.h"

#include "common/white_space.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace sorvane::api::upload {
namespace {

// Nothing here erases an entry, so a finished upload stays readable until its id is reset or
// written again.
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, UploadProgressInfo> by_id;
};

Registry& registry() {
  // Built on first use, which C++ makes thread-safe, so callers need not care about the order in
  // which statics are initialised.
  static Registry instance;
  return instance;
}

// Each counter is atomic by itself, not the four together: a reader may see values from two
// different writes.
std::atomic<std::uint64_t> g_upload_progress{0};
std::atomic<std::uint64_t> g_upload_total{0};
std::atomic<std::uint64_t> g_upload_parts_completed{0};
std::atomic<std::uint64_t> g_upload_parts_total{0};

double percent_of(std::uint64_t uploaded, std::uint64_t total) {
  // An unknown total gives 0 rather than a division by zero. Otherwise 1 of 4 gives 25, and 5 of 4
  // is capped at 100.
  if (total == 0) return 0.0;
  const double percent = static_cast<double>(uploaded) / static_cast<double>(total) * 100.0;
  return percent > 100.0 ? 100.0 : percent;
}

std::uint64_t lowered_to_total(std::uint64_t bytes, std::uint64_t total) {
  // A total of 0 means not known yet, so the count passes unchanged.
  return total > 0 && bytes > total ? total : bytes;
}

// Applies `change` to the entry under the lock, then mirrors the entry. A
// lock that a failed writer left unusable cannot happen with std::mutex: an
// exception in `change` leaves the entry as it was.
void write_entry(const std::string& id, const std::function<void(UploadProgressInfo&)>& change) {
  UploadProgressInfo noted;
  {
    std::lock_guard guard(registry().mutex);
    UploadProgressInfo& entry = registry().by_id[id];
    // `change` runs with the lock held and the mutex is not recursive, so it must not call a
    // tracker method or it would deadlock.
    change(entry);
    entry.percent = percent_of(entry.bytes_uploaded, entry.bytes_total);
    noted = entry;
  }
  g_upload_progress.store(noted.bytes_uploaded);
  g_upload_total.store(noted.bytes_total);
  // The counters cannot express an absent value; 0 stands for it, and info() turns a part total of
  // 0 back into absent counts.
  g_upload_parts_completed.store(noted.parts_completed.value_or(0));
  g_upload_parts_total.store(noted.parts_total.value_or(0));
}

}  // namespace

UploadProgressTracker::UploadProgressTracker(const std::optional<std::string>& progress_id) {
  const std::string_view trimmed = progress_id ? common::trim_white_space(*progress_id) : std::string_view();
  progress_id_ = trimmed.empty() ? std::string(kGlobalProgressId) : std::string(trimmed);
}

void UploadProgressTracker::reset() {
  {
    std::lock_guard guard(registry().mutex);
    // Overwrites the entry instead of erasing it, so info() goes on finding it, now with zeros.
    // The counters are cleared as well, whichever id is reset.
    registry().by_id[progress_id_] = UploadProgressInfo{};
  }
  g_upload_progress.store(0);
  g_upload_total.store(0);
  g_upload_parts_completed.store(0);
  g_upload_parts_total.store(0);
}

void UploadProgressTracker::set_total(std::uint64_t total) {
  write_entry(progress_id_, [total](UploadProgressInfo& entry) {
    entry.bytes_total = total;
    // Here 0 is taken literally: with 150 counted, a total of 100 lowers the count to 100 and a
    // total of 0 lowers it to 0.
    if (entry.bytes_uploaded > total) entry.bytes_uploaded = total;
  });
}

void UploadProgressTracker::set_bytes_uploaded(std::uint64_t bytes) {
  write_entry(progress_id_, [bytes](UploadProgressInfo& entry) {
    entry.bytes_uploaded = lowered_to_total(bytes, entry.bytes_total);
  });
}

void UploadProgressTracker::add_bytes_uploaded(std::uint64_t bytes) {
  write_entry(progress_id_, [bytes](UploadProgressInfo& entry) {
    // The room is worked out before adding, because the unsigned sum would wrap. With 90 of 100
    // counted, adding 20 gives 110, which is then lowered to 100.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - entry.bytes_uploaded;
    const std::uint64_t sum = bytes > room ? std::numeric_limits<std::uint64_t>::max() : entry.bytes_uploaded + bytes;
    entry.bytes_uploaded = lowered_to_total(sum, entry.bytes_total);
  });
}

void UploadProgressTracker::remove_bytes_uploaded(std::uint64_t bytes) {
  write_entry(progress_id_, [bytes](UploadProgressInfo& entry) {
    // Taking away at most what is there keeps the unsigned count from wrapping: 30 taken from 20
    // leaves 0.
    entry.bytes_uploaded -= std::min(bytes, entry.bytes_uploaded);
  });
}

void UploadProgressTracker::set_parts_total(std::uint64_t parts) {
  write_entry(progress_id_, [parts](UploadProgressInfo& entry) {
    if (parts == 0) {
      entry.parts_total.reset();
      entry.parts_completed.reset();
    } else {
      // A new non-zero total leaves the completed count as it was.
      entry.parts_total = parts;
    }
  });
}

void UploadProgressTracker::set_parts_completed(std::uint64_t parts) {
  write_entry(progress_id_, [parts](UploadProgressInfo& entry) {
    // Without a part total there is nothing to compare with, and the number is stored as given.
    entry.parts_completed = entry.parts_total && parts > *entry.parts_total ? *entry.parts_total : parts;
  });
}

UploadProgressInfo UploadProgressTracker::info() const {
  {
    std::lock_guard guard(registry().mutex);
    // Uses find because operator[] would create an entry for each id that is merely asked about.
    const auto found = registry().by_id.find(progress_id_);
    if (found != registry().by_id.end()) return found->second;
  }
  if (progress_id_ != kGlobalProgressId) return UploadProgressInfo{};
  UploadProgressInfo mirrored;
  mirrored.bytes_uploaded = g_upload_progress.load();
  mirrored.bytes_total = g_upload_total.load();
  // The percentage has no counter of its own, so it is worked out again from the two byte counts.
  mirrored.percent = percent_of(mirrored.bytes_uploaded, mirrored.bytes_total);
  const std::uint64_t completed = g_upload_parts_completed.load();
  const std::uint64_t total = g_upload_parts_total.load();
  if (total != 0) {
    mirrored.parts_completed = completed;
    mirrored.parts_total = total;
  }
  return mirrored;
}

std::uint64_t latest_parts_total() { return g_upload_parts_total.load(); }

UploadProgressInfo get_upload_progress(const std::optional<std::string>& progress_id) {
  // Going through a tracker gives the id the same trimming as the writers use, so " a " finds the
  // entry written under "a".
  return UploadProgressTracker(progress_id).info();
}

}  // namespace sorvane::api::upload
