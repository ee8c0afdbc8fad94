// Conversion from the Windows code page (1251) to the DOS Cyrillic code page 866, byte by byte, as the
// ANSI-to-OEM conversion of a Russian Windows does it for every character code page 866 has.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::platform {

// The CP866 byte of one Windows-1251 byte; '?' for a character code page 866 lacks (the typographic
// quotes and dashes, ©, ®, €, most Serbian and Macedonian letters) and for the unassigned byte 0x98.
// Bytes 0x00-0x7F keep their value.
unsigned char AnsiToOem(unsigned char c);
std::string AnsiToOem(std::string_view text);

} // namespace orlamo::platform
