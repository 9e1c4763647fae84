#pragma once
// Whether a path text is empty once surrounding white space is removed.
#include <string_view>

namespace sorvane::render {

// True when `text` holds nothing but characters of the Unicode White_Space
// property (ASCII blanks, no-break and ideographic spaces, line and
// paragraph separators, ...). Bytes that are not UTF-8 count as content.
bool is_blank(std::string_view text);

}  // namespace sorvane::render
