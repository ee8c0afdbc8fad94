// The XML data packet of an editor table.
#include "text/xml_packet.h"

namespace orlamo::text {

// Builds the XML packet of a table as lines without line ends. XmlPacketLines puts together the
// head, one XmlPacketRowLine for a data row and the tail; a caller that writes rows as they come
// uses the same three pieces in that order. Values pass through XmlEscape byte by byte and stay in
// their single-byte encoding.
std::string XmlEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // The switch needs the unsigned value: where char is signed, 0x98 would be negative and
        // miss its case, and Cyrillic bytes would count as below 0x20.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '<':
            out += "&lt;";
            break;
        case 0x98:
            out += "&#152;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += ' ';
            else
                out += ch;
        }
    }
    return out;
}

const std::vector<std::string>& XmlPacketHead() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> kHead = {
        R"(<?xml version="1.0" encoding="Windows-1251"?>)",
        R"(<DATAPACKET Version="2.0">)",
        "<ROWDATA>",
    };
    return kHead;
}

std::string XmlPacketRowLine(const TableRow& row) {
    struct Attribute {
        const char* opening;
        Column column;
    };
    // From the second one on, an opening starts with the quote that closes the value before it, so
    // the entries depend on their order. The last value is closed after the loop.
    static constexpr Attribute kAttributes[] = {
        {R"(<ROW CHENELNAME=")", kColChannel}, {R"(" EFIRDATE=")", kColDate}, {R"(" EFIRTIME=")", kColTime},
        {R"(" TEXT=")", kColFullTitle},        {R"(" TYPE=")", kColType},     {R"(" NAME=")", kColTitle},
    };
    std::string line;
    for (const Attribute& a : kAttributes)
        line.append(a.opening).append(XmlEscape(row[static_cast<std::size_t>(a.column)]));
    line += R"(" />)";
    return line;
}

const std::vector<std::string>& XmlPacketTail() {
    static const std::vector<std::string> kTail = {"</ROWDATA>", "</DATAPACKET>"};
    return kTail;
}

std::vector<std::string> XmlPacketLines(const EditorTable& table) {
    // A copy, so the shared head is not changed by the rows added below.
    std::vector<std::string> lines = XmlPacketHead();
    for (int r = 1; r < table.RowCount(); ++r)
        lines.push_back(XmlPacketRowLine(table.rows[static_cast<std::size_t>(r)]));
    lines.insert(lines.end(), XmlPacketTail().begin(), XmlPacketTail().end());
    return lines;
}

} // namespace orlamo::text
