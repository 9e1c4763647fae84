#pragma once
// The folders a render may write into.
#include <filesystem>
#include <vector>

namespace sorvane::render {

// Built afresh for each request, in this order: the per-application data
// folder, the home folder (each left out when unknown), the removable-media
// roots, and the private per-user temporary folder (left out when it cannot
// be made safe). The shared /tmp is never a root: anyone may plant links
// there. The paths are not yet canonical.
std::vector<std::filesystem::path> render_output_roots();

}  // namespace sorvane::render
