#pragma once
// The label a formatted card gets.
#include <string>
#include <string_view>

namespace sorvane::video {

// The longest label an exFAT file system takes.
inline constexpr std::size_t kMaxVolumeLabelLength = 11;

// The ASCII letters, digits, "-" and "_" of `name`, in order, at most
// kMaxVolumeLabelLength of them; "SORVANE" when none: "Jump 12/06 (A)!"
// gives "Jump1206A".
std::string sanitize_volume_name(std::string_view name);

}  // namespace sorvane::video
