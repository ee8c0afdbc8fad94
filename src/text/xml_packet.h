// The XML data packet of an editor table: declaration, DATAPACKET version "2.0", ROWDATA, one ROW element per
// table row 1..last with the attributes CHENELNAME, EFIRDATE, EFIRTIME, TEXT, TYPE, NAME (column "№" is not
// exported), each element on a line of its own. Text stays Windows-1251, as the declaration says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/editor_table.h"

namespace orlamo::text {

// An attribute value: & " ' > < become their entities (an existing "&amp;" is escaped again). Every other
// byte stays, except those no XML parser accepts: 0x98, which Windows-1251 leaves unassigned, is written as
// the reference "&#152;" (the character the code page's decoders give it), and control bytes other than TAB,
// LF and CR, which XML cannot carry at all, become spaces.
std::string XmlEscape(std::string_view value);
// The packet's lines in order; the caller ends each with CR LF.
std::vector<std::string> XmlPacketLines(const EditorTable& table);
// The same in parts, for a packet written as its rows come: the lines before the rows, the ROW line of one table
// row, and the lines behind the rows.
const std::vector<std::string>& XmlPacketHead();
std::string XmlPacketRowLine(const TableRow& row);
const std::vector<std::string>& XmlPacketTail();

} // namespace orlamo::text
