#pragma once
// Where a verified copy may write: only where the page's own flows copy
// cards. A card carries files of every kind (with its other files, whatever
// it holds), so a copy anywhere else could plant one where it is run or
// read (an autostart entry, a shell start-up file). Every refusal is
// "Refusing to copy into {path}: {reason}".
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::video {

// The folder of the data folder a card is copied into ("imports").
inline constexpr std::string_view kImportsFolder = "imports";

// The folders a copy may write into, at any depth: the data folder's
// imports/ (made when missing), the removable-media roots (a backup drive)
// and the folders among `picked`, what the operator picked in a dialog this
// run (a backup folder elsewhere).
std::vector<std::filesystem::path> copy_destination_roots(const std::vector<std::filesystem::path>& picked);

// The refusal of a destination outside every copy destination root.
std::string copy_destination_refusal(std::string_view path);

}  // namespace sorvane::video
