#pragma once
// What an engine output killed mid-way (kill -9, a power cut) leaves: its
// temporary file beside the output it was writing, ".{name}.{8 hex
// digits}.partial", locked while the engine writes it. The engine clears such
// a file only when the same output is written again, which for a render named
// after its time never happens; so at start-up the data folder's engine
// output folders are swept for them.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sorvane::render {

// The data folder's folders the page has the engine write into: renders (and
// their reels and stills), clip thumbnails, filmstrip frames.
inline constexpr std::array<std::string_view, 3> kEngineOutputFolders = {"renders", "thumbnails", "filmstrips"};

// Removes the abandoned temporary outputs in those folders of `data_folder`,
// at any depth, each logged at warning level. Only names of that pattern, in
// those folders, that no running engine holds: an output the engine writes
// elsewhere, or any other file, is never touched. The files removed.
std::vector<std::filesystem::path> remove_abandoned_render_outputs(const std::filesystem::path& data_folder);

}  // namespace sorvane::render
