// The XML data packet: exact lines of a small table, the escaping of values, and libxml2 as a real reader.
#include "platform/w1251_literal.h"
#include "text/xml_packet.h"

#include "platform/cp1251.h"
#include "support/test_support.h"
#include "text/documents.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace orlamo;
using orlamo::testing::FindOnPath;
using namespace orlamo::text;

TEST(XmlPacket, LinesOfASmallTable) {
    EditorTable t = EditorTable::Empty();
    // Row 1: "Первый", "Tom & Jerry" as the full title, "М/с", title in guillemets; the trailing empty row stays.
    t.rows.insert(t.rows.begin() + 1, TableRow{"1", "21.12.2015", "7.30", "Tom & Jerry", std::string("М/с"_w1251),
                                               std::string("«Чапаев»"_w1251), std::string("Первый"_w1251)});
    constexpr std::string_view kRow = "<ROW CHENELNAME=\"Первый\" EFIRDATE=\"21.12.2015\" EFIRTIME=\"7.30\" "
                                      "TEXT=\"Tom &amp; Jerry\" TYPE=\"М/с\" NAME=\"«Чапаев»\" />"_w1251;
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="Windows-1251"?>)",
        R"(<DATAPACKET Version="2.0">)",
        "<ROWDATA>",
        std::string(kRow),
        R"(<ROW CHENELNAME="" EFIRDATE="" EFIRTIME="" TEXT="" TYPE="" NAME="" />)",
        "</ROWDATA>",
        "</DATAPACKET>",
    };
    EXPECT_EQ(XmlPacketLines(t), expected);

    EditorTable headerOnly;
    headerOnly.rows.push_back(EditorTable::Headers());
    EXPECT_EQ(XmlPacketLines(headerOnly).size(), 5u); // every table yields a packet
}

TEST(XmlPacket, EscapesTheFiveSpecialCharactersOnce) {
    struct Case {
        std::string_view value;
        std::string_view escaped;
    } cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&amp;", "&amp;amp;"}, // an entity already in a cell is escaped again
        {"\"Кин\" 'x' <a>"_w1251, "&quot;Кин&quot; &apos;x&apos; &lt;a&gt;"_w1251},
        {"«Абв» Ёёя№"_w1251, "«Абв» Ёёя№"_w1251}, // stay as they are
        {"", ""},
        {"a\tb\r\nc", "a\tb\r\nc"}, // TAB, CR and LF are legal in XML and stay
        // Former bug: these made the packet unreadable. 0x98 becomes the reference of the character
        // Windows-1251 decoders give it; the control bytes XML forbids become spaces.
        {"a\x98z", "a&#152;z"},
        {std::string_view("\x00\x01\x0B\x0C\x1F\x7F", 6), "     \x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlEscape(c.value), c.escaped) << c.value;
}

TEST(XmlPacket, LibxmlReadsBackEveryValue) {
    const auto xmllint = FindOnPath("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint (package libxml2-utils) is not installed";
    // One row per value: each holds every byte 0x20-0xFF except the blanks XML normalises, the special
    // characters and 0x98 among them.
    std::string all;
    for (int b = 0x20; b < 0x100; ++b)
        all += static_cast<char>(b);
    constexpr std::string_view kKin = "Кин-дза-дза"_w1251;
    const std::string values[] = {all, "Tom & \"Jerry\" <&amp;>", std::string(kKin), ""};
    EditorTable t = EditorTable::Empty();
    for (const auto& v : values)
        t.rows.insert(t.rows.end() - 1, TableRow{"1", "d", "t", v, "T", v, "C"});
    // Control bytes make no packet unreadable either.
    t.rows.insert(t.rows.end() - 1, TableRow{"", std::string("\x01\x08\x1B", 3), "", "", "", "", ""});

    orlamo::testing::TempDir dir;
    const auto file = dir / "packet.xml";
    orlamo::testing::WriteFile(file, TxtDocument(XmlPacketLines(t)));
    const auto lint = orlamo::testing::RunProgram(xmllint, {"--noout", file.string()});
    ASSERT_EQ(lint.exitCode, 0) << lint.err;

    for (size_t i = 0; i < std::size(values); ++i) {
        for (const char* attr : {"TEXT", "NAME"}) {
            const std::string xpath = "string(/DATAPACKET/ROWDATA/ROW[" + std::to_string(i + 1) + "]/@" + attr + ")";
            const auto r = orlamo::testing::RunProgram(xmllint, {"--xpath", xpath, file.string()});
            // xmllint prints the value in UTF-8 and a LF; it reports an empty string as an error.
            if (values[i].empty()) continue;
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, cp1251::ToUtf8(values[i]) + "\n") << "row " << i + 1 << " " << attr;
        }
    }
}
