/*
 * Derives a card's volume from a source path by comparing path pieces, without touching the disk,
 * and keeps one fingerprint per volume in a map shared by the whole process. Recording builds the
 * fingerprint completely before it stores it, so a job that is turned down on the way leaves the
 * earlier record in place. Lookups and removals must use the same canonical path text that
 * recording used as the key.
 */
#include "video/verified_copy_record.h"

#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "common/path_text.h"
#include "platform/folders.h"
#include "video/byte_count.h"
#include "video/media_kind.h"
#include "video/path_pieces.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

class VerifiedCopyRegistry {
 public:
  void insert(const std::string& key, VerifiedCopyFingerprint fingerprint) {
    std::lock_guard lock(mutex_);
    records_.insert_or_assign(key, std::move(fingerprint));
  }
  // Answers a copy made under the lock, so a later insert or erase cannot change what the caller
  // holds.
  std::optional<VerifiedCopyFingerprint> find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(key);
    if (found == records_.end()) return std::nullopt;
    return found->second;
  }
  void erase(const std::string& key) {
    std::lock_guard lock(mutex_);
    records_.erase(key);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, VerifiedCopyFingerprint> records_;
};

VerifiedCopyRegistry& verified_copy_registry() {
  static VerifiedCopyRegistry registry;
  return registry;
}

// The path's pieces without empty and "." ones.
std::vector<std::string> pieces_of(const fs::path& path) {
  std::vector<std::string> pieces;
  for (const fs::path& piece : path) {
    if (!piece.empty() && piece != ".") pieces.push_back(piece.string());
  }
  return pieces;
}

}  // namespace

std::optional<fs::path> source_volume(const std::string& source_path) {
  const fs::path source(source_path);
  if (!source.is_absolute()) return std::nullopt;
  const std::vector<std::string> source_pieces = pieces_of(source);
  for (const fs::path& root : platform::removable_media_roots()) {
    const std::vector<std::string> root_pieces = pieces_of(root);
    // Whole pieces are compared, so a root /media/op does not match /media/operator/x. The source
    // needs at least one piece more than the root, or there would be no volume to name.
    if (!root.is_absolute() || source_pieces.size() <= root_pieces.size() ||
        !std::equal(root_pieces.begin(), root_pieces.end(), source_pieces.begin())) {
      continue;
    }
    // Read lexically, /media/op/CARD/../OTHER/x names CARD while the file
    // lies on OTHER: such a path proves nothing about either card.
    for (std::size_t i = root_pieces.size(); i < source_pieces.size(); ++i) {
      if (source_pieces[i] == "..") return std::nullopt;
    }
    // For root /media/op the pieces are "/", "media" and "op", so index 3 of
    // /media/op/CARD/DCIM/a.mp4 is CARD and the answer is /media/op/CARD.
    return root / source_pieces[root_pieces.size()];
  }
  return std::nullopt;
}

void record_verified_copy_fingerprint(const std::vector<CopiedMediaFile>& files,
                                      const std::vector<RecordedCopy>& copies,
                                      const std::vector<RecordedCopy>& card_files) {
  if (files.empty() || copies.size() != files.size()) return;
  const std::optional<fs::path> volume = source_volume(files.front().source_path);
  if (!volume) return;
  VerifiedCopyFingerprint fingerprint;
  std::set<fs::path> taken;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CopiedMediaFile& file = files[i];
    if (source_volume(file.source_path) != volume) return;
    // The same card file copied again proves nothing about the others.
    if (!taken.insert(copies[i].source).second) continue;
    // Kept before the kind is looked at: a file that is neither video nor photo still has its copy
    // on record, though no count includes it.
    fingerprint.copies.push_back(copies[i]);
    const std::optional<MediaKind> kind = media_file_kind(file.source_path);
    if (!kind) continue;
    ++(*kind == MediaKind::Video ? fingerprint.video_count : fingerprint.photo_count);
    fingerprint.media_bytes = saturating_add(fingerprint.media_bytes, file.source_size_bytes);
  }
  for (const RecordedCopy& copy : card_files) {
    // The set already holds the sources from `files`, so a card file listed in both is kept once,
    // as the first list gave it.
    if (taken.insert(copy.source).second) fingerprint.copies.push_back(copy);
  }
  std::error_code error;
  fs::path key = fs::canonical(*volume, error);
  // A volume that no longer resolves, for example a card pulled after the copy, is recorded under
  // its unresolved path.
  if (error) key = *volume;
  fingerprint.volume_name = last_name_text(key);
  verified_copy_registry().insert(common::path_to_text(key), std::move(fingerprint));
}

std::optional<VerifiedCopyFingerprint> verified_copy_fingerprint(const std::string& volume_key) {
  return verified_copy_registry().find(volume_key);
}

void forget_verified_copy(const std::string& volume_key) { verified_copy_registry().erase(volume_key); }

}  // namespace sorvane::video
