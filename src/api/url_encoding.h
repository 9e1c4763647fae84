#pragma once
// Values placed into service request addresses. Every outside value goes in
// percent-encoded, so it stays one path segment or one query value: a "/",
// "?", "#" or blank in it cannot change which resource is asked for.
#include "common/expected.h"

#include <string>
#include <string_view>

namespace sorvane::api {

// Every byte of `value` other than ASCII letters, digits, "-", ".", "_" and
// "~" as "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view value);

// An id (customer, job, session) as one encoded path segment. The empty
// text, "." and ".." are refused with "Invalid {what}: \"{id}\"": as a
// segment they would name the collection or its parent.
common::Expected<std::string, std::string> id_segment(std::string_view id, std::string_view what);

}  // namespace sorvane::api
