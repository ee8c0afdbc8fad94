// TXT, RTF and DOS documents and the save button's file names; LibreOffice reads the RTF back.
#include "platform/w1251_literal.h"
#include "text/documents.h"

#include "platform/cp1251.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace orlamo;
using orlamo::testing::FindOnPath;
using namespace orlamo::text;

namespace {

constexpr std::string_view kNews = "Новости"_w1251;

// The three lines cover text outside ASCII, an empty line that must still give a line of output,
// and the characters RTF reserves for itself: braces and the backslash.
const std::vector<std::string> kLines = {"7.30 " + std::string(kNews), "", "{a}\\b"};

} // namespace

// A break ends a line and does not open a new one: "a\r\nb\r\n" gives two lines, a lone "\r\n"
// gives one empty line, and empty text gives none. CR LF counts as one break, while a CR or LF
// standing alone is a break of its own.
TEST(Documents, SplitLinesBreaksLikeATextControl) {
    constexpr std::string_view kShift = "смещение: 3 "_w1251;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\n\r\n", {"a", "b", "c", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
        // The export's time-zone header uses bare LFs.
        {"x\n" + std::string(kShift) + "\n\ny", {"x", std::string(kShift), "", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// The bytes are spelled out here rather than computed, so a change in escaping, code page or line
// ends shows up even when writer and reader would still agree with each other.
TEST(Documents, GoldenBytesOfEachFormat) {
    EXPECT_EQ(TxtDocument(kLines), "7.30 Новости\r\n\r\n{a}\\b\r\n"_w1251);
    EXPECT_EQ(TxtDocument({}), "");
    // Новости in code page 866.
    EXPECT_EQ(DosDocument(kLines), "7.30 \x8D\xAE\xA2\xAE\xE1\xE2\xA8\r\n\r\n{a}\\b\r\n");
    // « and » have no CP866 character but a plain form; 0x98 has neither.
    EXPECT_EQ(DosDocument({"\xAB\xB9\x98\xBB"}), "\"\xFC?\"\r\n");
    // Each line closes with \par, so the empty one is a bare \par. Letters above ASCII are written
    // as their Windows-1251 byte in lower-case hex: the first letter of kNews is 0xCD and becomes
    // \'cd.
    EXPECT_EQ(RtfDocument(kLines), "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                                   "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
                                   "\\viewkind4\\uc1\\pard\\f0\\fs16 "
                                   "7.30 \\'cd\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8\\par\r\n"
                                   "\\par\r\n"
                                   "\\{a\\}\\\\b\\par\r\n"
                                   "}\r\n");
    // A TAB, a run of blanks and a control byte.
    const std::string rtf = RtfDocument({"a\tb   c\x01"});
    EXPECT_NE(rtf.find("a\\tab b \\u32\\'20\\u32\\'20c\\'01\\par"), std::string::npos) << rtf;
    EXPECT_EQ(WriteDocument(DocumentFormat::Dos, kLines), DosDocument(kLines));
    EXPECT_EQ(WriteDocument(DocumentFormat::Rtf, kLines), RtfDocument(kLines));
    EXPECT_EQ(WriteDocument(DocumentFormat::Txt, kLines), TxtDocument(kLines));
}

TEST(Documents, FormatSettingAndSaveFileNames) {
    EXPECT_EQ(FormatOfSetting(0), DocumentFormat::Txt);
    EXPECT_EQ(FormatOfSetting(1), DocumentFormat::Rtf);
    EXPECT_EQ(FormatOfSetting(2), DocumentFormat::Dos);
    // A setting outside 0 to 2, negative ones included, falls back to plain text.
    EXPECT_EQ(FormatOfSetting(7), DocumentFormat::Txt);
    EXPECT_EQ(FormatOfSetting(-1), DocumentFormat::Txt);

    // The extension is added unless its first occurrence already ends the name. In "a.txt.txt" the
    // first ".txt" stands at index 1, not at the end, so a third one follows. DOS documents share
    // ".txt" with plain text, which is why "a.rtf" saved as DOS becomes "a.rtf.txt".
    struct Case {
        std::string_view name;
        DocumentFormat format;
        std::string_view saved;
    } cases[] = {
        {"Склейка 21.12.2015"_w1251, DocumentFormat::Txt, "Склейка 21.12.2015.txt"_w1251},
        {"a.txt", DocumentFormat::Txt, "a.txt"},
        {"a.txt", DocumentFormat::Dos, "a.txt"},
        {"a.TXT", DocumentFormat::Txt, "a.TXT.txt"},         // the test is case-sensitive
        {"a.txt.txt", DocumentFormat::Txt, "a.txt.txt.txt"}, // only the first occurrence counts
        {"a.txt.rtf", DocumentFormat::Rtf, "a.txt.rtf"},
        {"a.rtf", DocumentFormat::Dos, "a.rtf.txt"},
        {"a.txt", DocumentFormat::Rtf, "a.txt.rtf"},
        {"/tmp/x.txt", DocumentFormat::Txt, "/tmp/x.txt"},
        {"", DocumentFormat::Rtf, ".rtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFileName(c.name, c.format), c.saved) << c.name;
}

// The lookups find a row by its name, its dialog file type or its setting, so no two rows may share one; the file
// type shows the extension the file gets; only the text formats have a writer here.
TEST(Documents, EachFormatHasItsOwnNameFileTypeAndSetting) {
    std::set<std::string_view> names, filters;
    std::set<int> settings;
    std::set<DocumentFormat> formats;
    for (const OutputFormat& row : kOutputFormats) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_TRUE(filters.insert(row.filter).second);
        EXPECT_TRUE(formats.insert(row.format).second);
        EXPECT_TRUE(row.setting == kNoSetting || settings.insert(row.setting).second);
        EXPECT_EQ(row.write != nullptr, row.source == FormatSource::Lines);
        EXPECT_NE(row.filter.find("(*" + std::string(row.extension) + ")"), std::string_view::npos) << row.filter;
    }
    EXPECT_EQ(FormatNamed("odt"), nullptr);
    EXPECT_EQ(FormatOfFilter(""), nullptr);
}

TEST(Documents, LibreOfficeReadsTheRtfLinesBack) {
    const auto soffice = FindOnPath("soffice");
    if (soffice.empty()) GTEST_SKIP() << "soffice (package libreoffice-writer-nogui) is not installed";
    std::string upper; // every byte 0x80-0xFF but 0x98, which the code page leaves unassigned
    for (int b = 0x80; b < 0x100; ++b)
        if (b != 0x98) upper += static_cast<char>(b);
    constexpr std::string_view kFilm = "Х/ф «Чапаев»"_w1251;
    const std::vector<std::string> lines = {
        "7.30 " + std::string(kNews),
        "",
        " leading blank, trailing blank ",
        "{braces} \\back\\slash\\ and\ttab",
        "runs   of  blanks",
        upper,
        std::string(kFilm),
    };
    orlamo::testing::TempDir dir;
    const auto rtf = dir / "doc.rtf";
    orlamo::testing::WriteFile(rtf, RtfDocument(lines));
    // A profile inside the temporary directory keeps the conversion apart from the user's own
    // LibreOffice settings and from an instance that is already running.
    const auto r = orlamo::testing::RunProgram(soffice, {"-env:UserInstallation=file://" + (dir / "profile").string(),
                                                         "--headless", "--convert-to", "txt:Text", "--outdir",
                                                         (dir / "out").string(), rtf.string()});
    // Without a successful conversion there may be no output file to read, so the test stops here
    // and shows the program's error text.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = "\xEF\xBB\xBF"; // UTF-8 with a byte-order mark and LF line ends
    // The expected text comes from the input lines, not from the RTF, and each line gets its own
    // LF, the last one too, to match the \par that closes it.
    for (const auto& line : lines)
        expected += cp1251::ToUtf8(line) + "\n";
    EXPECT_EQ(orlamo::testing::ReadFile(dir / "out" / "doc.txt"), expected);
}
