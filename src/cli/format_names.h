// The output formats each command of orlamo-cli takes by name, and their names as its usage lines list them
// ("txt|rtf|dos"), made from the table of formats when compiling.
#pragma once

#include "text/documents.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace orlamo::cli {

// "write NAME": the formats written from the input lines, as a document or as a print proof.
constexpr bool WrittenByWrite(const text::OutputFormat& format) {
    return format.source == text::FormatSource::Lines || format.source == text::FormatSource::Proof;
}
// "export --format NAME": the formats of the "FileFormat" setting, in which the main window exports.
constexpr bool ExportedByExport(const text::OutputFormat& format) {
    return format.setting != text::kNoSetting;
}

// The names of the formats `Takes` accepts, in the table's order, joined by '|'.
template <bool (*Takes)(const text::OutputFormat&)> struct FormatNames {
    static constexpr std::size_t size = [] {
        std::size_t n = 0;
        for (const text::OutputFormat& format : text::kOutputFormats)
            if (Takes(format)) n += (n ? 1 : 0) + format.name.size();
        return n;
    }();
    static constexpr std::array<char, size> chars = [] {
        std::array<char, size> out{};
        std::size_t at = 0;
        for (const text::OutputFormat& format : text::kOutputFormats) {
            if (!Takes(format)) continue;
            if (at) out[at++] = '|';
            for (const char c : format.name)
                out[at++] = c;
        }
        return out;
    }();
    static constexpr std::string_view value{chars.data(), size};
};

// The texts one after another, as one text of static storage.
template <const std::string_view&... Parts> struct Joined {
    static constexpr std::array<char, (Parts.size() + ...)> chars = [] {
        std::array<char, (Parts.size() + ...)> out{};
        std::size_t at = 0;
        for (const std::string_view part : {Parts...})
            for (const char c : part)
                out[at++] = c;
        return out;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};

} // namespace orlamo::cli
