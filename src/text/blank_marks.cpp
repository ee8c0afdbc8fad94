// Blank and line-break marks: byte rewrites of the whole text, one pass each way.
#include "text/blank_marks.h"

#include "platform/w1251_literal.h"

namespace orlamo::text {

using namespace cp1251::literals;

namespace {
constexpr char kSpaceMark = "·"_w1251[0];
constexpr char kTabMark = "¬"_w1251[0];
constexpr char kLineBreakMark = "¶"_w1251[0];
} // namespace

std::string ShowBlankMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            out.push_back(kSpaceMark);
        } else if (c == '\t') {
            out.push_back(kTabMark);
        } else {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') out.push_back(kLineBreakMark);
            out.push_back(c);
        }
    }
    return out;
}

std::string HideBlankMarks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kSpaceMark) {
            out.push_back(' ');
        } else if (c == kTabMark) {
            out.push_back('\t');
        } else if (c == kLineBreakMark && text.substr(i + 1, 2) == "\r\n") {
            // The mark goes; the line break behind it is copied as any other byte.
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace orlamo::text
