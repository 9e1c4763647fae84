#pragma once
// What a copy killed mid-way leaves: its temporary file, under a hidden
// name that is never taken for a copy. Each copy holds a lock on its own
// while it runs, so one that no process holds was abandoned.
#include <filesystem>
#include <vector>

namespace sorvane::video {

// Removes the abandoned temporary copies in `folder` (with `recursive`, in
// every folder below it too; links are not followed), logging each at
// warning level. The files removed. Copies still running are never touched;
// unreadable folders are skipped.
std::vector<std::filesystem::path> remove_abandoned_copies(const std::filesystem::path& folder, bool recursive);

}  // namespace sorvane::video
