#pragma once
// Whether a render left its output: a non-empty regular file (links
// followed). An engine that answers success without writing, or writes
// nothing, must not be reported as done.
#include <string>

namespace sorvane::render {

bool output_written(const std::string& path);

}  // namespace sorvane::render
