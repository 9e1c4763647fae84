#pragma once
// Every file a camera card holds, not only the media the import lists: RAW
// photos, separate sound, other cameras' clips, names that are not UTF-8,
// paths longer than the system takes whole. A card may only be erased once
// each of them has a verified copy, so the listing fails rather than leave
// out a folder it could not read.
#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "video/folder_walk.h"

namespace sorvane::video {

// The folder of an import's copy that holds the card's other files, in the
// card's own layout.
inline constexpr std::string_view kCardFilesFolder = "card_files";

struct CardFile {
  std::filesystem::path path;  // the volume's path joined with the names down to it
  struct stat facts {};        // as the listing saw it (a link is never followed)
};

// Every regular file of the volume (every depth, links neither followed nor
// listed) in the file system's order, except in the entries at the volume's
// top that the file system or the operating system keeps for itself, which
// are not even entered: "lost+found", "System Volume Information",
// ".fseventsd", ".Spotlight-V100" (never a camera's files). Fails with every
// folder it could not list and every entry it could not look at.
common::Expected<std::vector<CardFile>, std::vector<WalkFailure>> card_files(const std::filesystem::path& volume);

}  // namespace sorvane::video
