#pragma once
// What a writer killed mid-way leaves: its temporary file, under the hidden
// name ".{name}.{8 hex digits}.partial" that is never taken for a finished
// file. The verified copy and the engine's outputs (renders, stills) both
// write so. Each writer holds a lock on its own file while it runs, so one
// that no process holds was abandoned.
#include <filesystem>
#include <string_view>
#include <vector>

namespace sorvane::video {

// Removes the abandoned temporary files in `folder` (with `recursive`, in
// every folder below it too, at any depth; links are not followed), logging
// each at warning level as "Removed {path}, a half-written {written} left by
// a {writer} that was interrupted". The files removed. Files still being
// written are never touched; unreadable folders are skipped (what they hold
// stays).
std::vector<std::filesystem::path> remove_abandoned_temporaries(const std::filesystem::path& folder, bool recursive,
                                                                std::string_view written, std::string_view writer);

// The verified copy's: a half-written copy left by a copy.
std::vector<std::filesystem::path> remove_abandoned_copies(const std::filesystem::path& folder, bool recursive);

}  // namespace sorvane::video
