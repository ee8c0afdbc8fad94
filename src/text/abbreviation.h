// The abbreviated variant of the editor table: every item's "Тип" and "Название" are built from its full title
// by the quoted segments, the abbreviation rules, the "SOKR" pairs and the age rating; and its text lines.
#pragma once

#include "text/auto_replace.h"
#include "text/editor_table.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// One abbreviation rule as the editor caches it. Rules only ever compare without regard to letter case.
struct AbbrevRule {
    std::string spType;   // type to assign when the rule matches; empty leaves the type as it is
    std::string findType; // text looked for anywhere in the zone, case ignored; empty never matches
    std::string action;   // "D" find and delete, "N" keep the type only, "\"" remove the quotes; else nothing
    int zone = 0;         // 0 outside text, 1 short title, 2 whole full title; any other value never acts
};

// ZONE_FIND as the cache holds it: its decimal value, 0 when empty or not a decimal number.
int ZoneFromText(std::string_view zoneFind);

// At least 6 bytes long (quotes included) with at most one small Latin or Russian letter.
bool IsCapitalSegment(std::string_view segment);

// What the quoted segments of one full title give before the rules act.
struct QuotedSplit {
    std::string outside;  // the full title without its quoted segments (the rules' zone 0)
    std::string title;    // the kept segments joined, adjacent quotes split by ". ", trimmed
    int keptSegments = 0; // number of segments that went into the title
};
QuotedSplit SplitQuotedSegments(std::string_view fullTitle);

// Builds the variant in place for rows 1 .. last: rewrites every "Название", sets "Тип" where a rule assigns one
// and appends closing full stops. `rules` are in ascending PRIOR; `sokrPairs` (category "SOKR") are applied in
// order, each to every title ("Del" empties the title), before the age rating is appended.
void BuildAbbreviatedVariant(EditorTable& table, std::span<const AbbrevRule> rules,
                             std::span<const ReplacePair> sokrPairs = {});

// The variant as text: one line per row 1 .. last (the trailing empty row included): trimmed "Время", "Тип" and
// "Название" joined by single spaces; a time or type cell that is empty is left out with its space.
std::string AbbreviatedLine(const TableRow& row);
std::vector<std::string> AbbreviatedVariantLines(const EditorTable& table);

} // namespace orlamo::text
