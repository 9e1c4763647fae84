#pragma once
// The folders a render may write into.
#include <filesystem>
#include <vector>

namespace sorvane::render {

// The one folder where the page's own flows keep renders: `renders` in the
// per-application data folder, made when missing; none without a data
// folder. Everything in it is the app's own, so a render never replaces a
// file of the operator's (the output path policy refuses anything else).
std::vector<std::filesystem::path> render_output_roots();

// The renders folder's name in the per-application data folder.
inline constexpr const char* kRendersFolderName = "renders";

}  // namespace sorvane::render
