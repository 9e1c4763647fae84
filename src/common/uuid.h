#pragma once
// Identifiers the core makes for jobs, copies, progress and answers.
#include <string>

namespace sorvane::common {

// A new random (version-4) UUID in lower-case hyphenated form.
std::string new_uuid_v4();

}  // namespace sorvane::common
