#pragma once
// The proof that lets a card be erased: for each card volume, what the last
// complete verified copy of this run took from it (each card file once, by
// path, length, modification time and content hash: its media and, when the
// import took them, its other files), and where the copies lie.
// In memory only: after a restart a card must be copied again before it can
// be formatted.
#include <xxhash.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "video/copied_media_file.h"

namespace sorvane::video {

// One card file and its verified copy.
struct RecordedCopy {
  std::filesystem::path path;  // the copy
  std::uint64_t size_bytes = 0;
  std::filesystem::path source;      // the card file, resolved
  std::int64_t source_mtime_ns = 0;  // its modification time when it was read
  XXH128_hash_t hash{};              // of its content, which the copy read back matched

  bool operator==(const RecordedCopy& other) const {
    return path == other.path && size_bytes == other.size_bytes && source == other.source &&
           source_mtime_ns == other.source_mtime_ns && XXH128_isEqual(hash, other.hash);
  }
};

struct VerifiedCopyFingerprint {
  std::string volume_name;  // last piece of the volume's path, "" when none
  std::uint64_t video_count = 0;
  std::uint64_t photo_count = 0;
  std::uint64_t media_bytes = 0;  // of those videos and photos, saturating
  std::vector<RecordedCopy> copies;  // one per card file of the job, in the job's order

  bool operator==(const VerifiedCopyFingerprint&) const = default;
};

// The volume a source path (as the caller sent it) lies on: a removable-media
// root joined with the source's next piece. None outside those roots, and for
// a path that climbs back up with "..".
std::optional<std::filesystem::path> source_volume(const std::string& source_path);

// Records a finished job's fingerprint under its volume's canonical path,
// replacing any earlier one; `copies[i]` is what `files[i]` copied, and
// `card_files` the card's other files the job copied too (kept with the
// copies, counted in none of the numbers). A card file the job copied more
// than once counts once. Nothing is recorded for an empty list or when the
// sources do not all lie on one volume (a backup made from copies on our own
// disk leaves the card's record as it was).
void record_verified_copy_fingerprint(const std::vector<CopiedMediaFile>& files,
                                      const std::vector<RecordedCopy>& copies,
                                      const std::vector<RecordedCopy>& card_files = {});

// The record of the volume whose canonical path, as text, is `volume_key`.
std::optional<VerifiedCopyFingerprint> verified_copy_fingerprint(const std::string& volume_key);

// Drops the volume's record (after its card was erased).
void forget_verified_copy(const std::string& volume_key);

}  // namespace sorvane::video
