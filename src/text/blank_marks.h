// Blank and line-break marks of the editor's text view: blanks and line breaks made visible and back.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::text {

// Space -> 0xB7 (·), tab -> 0xAC (¬), CR LF -> 0xB6 (¶) CR LF; every other byte (a lone CR or LF too) stays.
std::string ShowBlankMarks(std::string_view text);

// The reverse: 0xB7 -> space, 0xAC -> tab, 0xB6 CR LF -> CR LF, whether the marks were shown or were in the
// text already. A 0xB6 not followed by CR LF stays, and so do the bytes behind it.
std::string HideBlankMarks(std::string_view text);

} // namespace orlamo::text
