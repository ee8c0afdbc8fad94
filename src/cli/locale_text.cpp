// The locale's character set for messages.
#include "cli/locale_text.h"

#include "platform/cp1251.h"

#include <cstdlib>

namespace orlamo::cli {

namespace {

// Messages come in as Windows-1251 or as UTF-8 and leave in the character set that the environment
// names, looked up again for each message. The text is converted only when source and target
// differ. After that CR LF becomes LF, while a CR with anything else behind it stays.
std::string UnixLineEnds(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

} // namespace

MessageCharset LocaleMessageCharset() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name) return MessageCharset::Utf8;
    const std::string_view locale(name);
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return MessageCharset::Utf8;
    std::string codeset;
    // "ru_RU.CP1251@x" yields "CP1251", lowered to "cp1251". Without an '@' the huge count that
    // results is cut by substr to the end of the name.
    for (const char c : locale.substr(dot + 1, locale.find('@', dot) - dot - 1))
        if (c != '-' && c != '_') codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return codeset == "cp1251" || codeset == "windows1251" ? MessageCharset::Windows1251 : MessageCharset::Utf8;
}

std::string MessageFromW1251(std::string_view w1251) {
    return UnixLineEnds(LocaleMessageCharset() == MessageCharset::Utf8 ? cp1251::ToUtf8(w1251) : std::string(w1251));
}

std::string MessageFromUtf8(std::string_view utf8) {
    return UnixLineEnds(LocaleMessageCharset() == MessageCharset::Utf8 ? std::string(utf8) : cp1251::FromUtf8(utf8));
}

} // namespace orlamo::cli
