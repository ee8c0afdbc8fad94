// Conversion from the Windows code page (1251) to the DOS Cyrillic code page 866, as the ANSI-to-OEM conversion of
// a Russian Windows does it for every character code page 866 has; the typographic quotes, dashes, the ellipsis and
// the signs and letters it lacks are written in their nearest plain forms.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::platform {

// The CP866 form of one Windows-1251 byte: its own CP866 byte where code page 866 has the character; else the
// nearest plain form (« » „ “ ” as '"', ‚ ‘ ’ ‹ › as '\'', – — as '-', … as "...", • as '*', ¦ as '|', © as "(C)",
// ® as "(R)", ™ as "TM", € as "EUR", ‰ as "%o", ± as "+-", § as 'S', µ as 'u', І і as the Latin I i, Ґ ґ as Г г);
// nothing for the soft hyphen; else '?' (most Serbian and Macedonian letters, ¬, ¶, the unassigned byte 0x98 ...).
// Bytes 0x00-0x7F keep their value.
std::string_view OemForm(unsigned char c);
// The text with every byte in its CP866 form; one byte each except the multi-byte plain forms
// above and the soft hyphen, which is dropped.
std::string AnsiToOem(std::string_view text);

} // namespace orlamo::platform
