// The character set of messages for people (stderr, status lines, help): the locale's, UTF-8 or Windows-1251.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::cli {

// The character set the locale's messages are in: the codeset of the first of LC_ALL, LC_CTYPE and LANG that is
// set. Windows-1251 only when that codeset names it ("ru_RU.CP1251", "ru_RU.windows1251"); UTF-8 otherwise.
enum class MessageCharset { Utf8, Windows1251 };
MessageCharset LocaleMessageCharset();

// A message for people, from Windows-1251 or from UTF-8 text, in the locale's character set; a line end CR LF
// becomes the terminal's LF.
std::string MessageFromW1251(std::string_view w1251);
std::string MessageFromUtf8(std::string_view utf8);

} // namespace orlamo::cli
