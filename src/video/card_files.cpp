/*
 * Lists the regular files of a volume by walking it and keeping each file's path and facts,
 * leaving out the system's own top-level entries.
 */
#include "video/card_files.h"

#include <algorithm>
#include <array>

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kHousekeeping = {"lost+found", "System Volume Information",
                                                           ".fseventsd", ".Spotlight-V100"};

bool is_housekeeping_name(std::string_view name) {
  // The match is exact, including case, so a folder named "Lost+Found" is still listed.
  return std::find(kHousekeeping.begin(), kHousekeeping.end(), name) != kHousekeeping.end();
}

}  // namespace

common::Expected<std::vector<CardFile>, std::vector<WalkFailure>> card_files(const fs::path& volume) {
  std::vector<CardFile> files;
  std::vector<WalkFailure> failures =
      walk_folder(volume, WalkScope{true, is_housekeeping_name},
                  [&](const WalkedFile& file) { files.push_back(CardFile{file.path, file.facts}); });
  // One failure discards the files already collected, so a caller cannot mistake a partial list
  // for the whole card.
  if (!failures.empty()) return common::unexpected(std::move(failures));
  return files;
}

}  // namespace sorvane::video
