// Auto-replace and find-and-replace without the window: the text-view run, the table-view run and the
// find-and-replace walk over one column, each applying find/replacement pairs of the caret pattern language.
#pragma once

#include "text/editor_table.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// One row of an auto-replace category: find text (TEXT) and replacement (REPL; a null REPL is the empty text).
struct ReplacePair {
    std::string find;
    std::string replacement;
};

// Rewrites one line of the text view before the pairs run.
using LineCleanUp = std::function<std::string(std::string_view line)>;

// The clean-up of the text-view run: NormalizeTimes(line, 0, clean-up on, '.').
std::string NormalizeLine(std::string_view line);

// Text-view run. Lines (ended by CR LF, CR or LF) shorter than two bytes are dropped, every other line goes through
// `cleanUp`; the lines, each followed by CR LF, then form one subject to which every pair is applied in order.
// A pair whose replacement expands to "Del" removes only the line(s) holding each such match.
std::string AutoReplaceText(std::string_view text, const std::vector<ReplacePair>& pairs,
                            const LineCleanUp& cleanUp = NormalizeLine);
// AutoReplaceText in its two steps: the cleaned lines, each followed by CR LF; then the pairs applied to them.
std::string AutoReplaceSubject(std::string_view text, const LineCleanUp& cleanUp = NormalizeLine);
void ApplyAutoReplacePairs(std::string& subject, const std::vector<ReplacePair>& pairs);
// True when no pair's match can hold a CR or LF: the text-view run then gives, on a text cut behind any LF, piece
// by piece what it gives on the whole text ("Del" takes only the lines of its match).
bool AutoReplaceIsLineLocal(const std::vector<ReplacePair>& pairs);

// Table-view run on rows 1..last (the trailing empty row included; headers untouched). The column is
// `currentColumn`, or "Полное название" when that is 0, 1 or 2. For each pair in order, each cell of the column gets
// the pair ("Del" empties the cell); in column 3 a non-empty cell that does not end with '.', '!', '?' or a space
// then gets a closing '.'. Returns the column used; a column outside 0..6 throws std::out_of_range.
int AutoReplaceTable(EditorTable& table, int currentColumn, const std::vector<ReplacePair>& pairs);

// Find and replace: "Заменить" asks for each row whose cell would change, "Заменить все" replaces without asking.
enum class ReplaceMode { Confirm, All };
enum class RowDecision { Replace, Skip, Cancel };
// Asked with the row number, the cell as it is and as the pair would leave it; the caller shows that row meanwhile.
using RowDecider = std::function<RowDecision(int row, std::string_view cell, std::string_view replaced)>;

struct FindReplaceResult {
    int replacedRows = 0;   // rows whose cell changed
    bool cancelled = false; // the walk was ended by RowDecision::Cancel
};

// Applies one pair to column `column` (any of 0..6, else std::out_of_range) of rows 1..last, top to bottom.
// Confirm asks `decide` (required: std::invalid_argument without it) only for rows whose cell would change.
// Cancel leaves the current and every later row unchanged; rows already replaced stay replaced.
FindReplaceResult FindAndReplace(EditorTable& table, int column, std::string_view find, std::string_view replacement,
                                 ReplaceMode mode, const RowDecider& decide = {});
// The same on the lines of the text view, line by line from the first; `decide` is asked with the line's index.
FindReplaceResult FindAndReplaceLines(std::vector<std::string>& lines, std::string_view find,
                                      std::string_view replacement, ReplaceMode mode, const RowDecider& decide = {});

} // namespace orlamo::text
