#pragma once
// White space in UTF-8 text: Unicode's (the White_Space property) for what
// people type, and named ASCII blanks for grammars that define their own.
#include <cstddef>
#include <string_view>

namespace sorvane::common {

// The length in bytes (1 to 3) of the Unicode white-space character that
// starts at byte `at` (< text.size()) of `text`, or 0. Bytes that are not
// valid UTF-8, and continuation bytes, are never white space.
std::size_t white_space_length_at(std::string_view text, std::size_t at);

// `text` without leading and trailing Unicode white space. Bytes that are
// not valid UTF-8 are never white space.
std::string_view trim_white_space(std::string_view text);

// True for the empty text and for text of Unicode white space only.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Space, tab, CR and LF: the blanks around a value on a line of a settings
// text or an environment value.
inline constexpr std::string_view kAsciiLineBlanks = " \t\r\n";

// `text` without the leading and trailing bytes listed in `blanks`, for
// grammars whose blanks are a fixed ASCII set (any other byte is kept).
std::string_view trim_ascii_blanks(std::string_view text, std::string_view blanks = kAsciiLineBlanks);

}  // namespace sorvane::common
