// The files the engine reads are named by its caller, who had them from
// outside: a named pipe or a device there would block the first read for
// ever, so only regular files are read.
#pragma once

#include <string>

#include "status.h"

namespace sorvane::engine {

// Fails unless `path` names a regular file (links followed). The look never
// blocks: the file is opened without waiting and only its type is read.
Status check_input_file(const std::string& path);

}  // namespace sorvane::engine
