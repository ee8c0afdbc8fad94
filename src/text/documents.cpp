// The lookups of the output formats, and TXT, RTF and DOS documents of a list of lines.
#include "text/documents.h"

#include "platform/oem_codepage.h"

namespace orlamo::text {

const OutputFormat& FormatRow(DocumentFormat format) {
    for (const OutputFormat& row : kOutputFormats)
        if (row.format == format) return row;
    return kOutputFormats.front(); // not reached while every value has its row
}

DocumentFormat FormatOfSetting(int fileFormat) {
    // The kNoSetting test matters for a stored -1: without it that value would match the PDF row,
    // the first one without a setting, instead of falling through to TXT.
    for (const OutputFormat& row : kOutputFormats)
        if (row.setting != kNoSetting && row.setting == fileFormat) return row.format;
    return DocumentFormat::Txt;
}

const OutputFormat* FormatNamed(std::string_view name) {
    for (const OutputFormat& row : kOutputFormats)
        if (row.name == name) return &row;
    return nullptr;
}

// TXT and DOS share the extension ".txt", so only the whole filter text, compared byte for byte,
// tells the two rows apart.
const OutputFormat* FormatOfFilter(std::string_view filter) {
    for (const OutputFormat& row : kOutputFormats)
        if (row.filter == filter) return &row;
    return nullptr;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair before `start` is set; otherwise the pair would give
        // an extra empty line. "a\r\n\nb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string TxtDocument(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& line : lines)
        out.append(line).append("\r\n");
    return out;
}

std::string RtfDocument(const std::vector<std::string>& lines) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                      "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
                      "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
    for (const auto& line : lines) {
        // Starts afresh for each line, so a line's first blank is written plainly.
        char previous = 0;
        for (char ch : line) {
            // Where char is signed, bytes from 0x80 up would be negative, and the range tests and
            // the kHex indexes would go wrong.
            const auto c = static_cast<unsigned char>(ch);
            if (c == ' ' && previous == ' ') {
                // Readers collapse or widen runs of plain blanks; a Unicode space (with a blank as the
                // fallback of older readers) keeps every blank of the run.
                out += "\\u32\\'20";
            } else if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += ch;
            } else if (c == '\t') {
                // The blank ends the control word and is not shown; without it, letters behind the
                // tab would be read as part of the word.
                out += "\\tab ";
            } else if (c >= 0x80 || c < 0x20) {
                // Two hex digits, high half first: 0xCF becomes \'cf.
                out += "\\'";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            } else {
                out += ch;
            }
            // Keeps the source byte, not what was written for it, so in a run of three blanks both
            // the second and the third are encoded.
            previous = ch;
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

std::string DosDocument(const std::vector<std::string>& lines) {
    return platform::AnsiToOem(TxtDocument(lines));
}

std::string WriteDocument(DocumentFormat format, const std::vector<std::string>& lines) {
    const OutputFormat& row = FormatRow(format);
    return row.write ? row.write(lines) : TxtDocument(lines);
}

std::string_view ExtensionOf(DocumentFormat format) {
    return FormatRow(format).extension;
}

std::string SaveFileName(std::string_view fileName, DocumentFormat format) {
    return NameWithExtension(fileName, ExtensionOf(format));
}

std::string NameWithExtension(std::string_view fileName, std::string_view ext) {
    const size_t first = fileName.find(ext);
    std::string name(fileName);
    // The npos test has to stand beside the sum: npos + 4 wraps round to 3, so "abc" would pass as
    // already ending in ".txt".
    if (first == std::string_view::npos || first + ext.size() != fileName.size()) name.append(ext);
    return name;
}

} // namespace orlamo::text
