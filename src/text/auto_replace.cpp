// Auto-replace runs and the find-and-replace walk over the editor's text and table.
#include "text/auto_replace.h"

#include "text/pattern_engine.h"
#include "text/time_normalizer.h"

#include <stdexcept>

namespace orlamo::text {

namespace {

void CheckColumn(int column) {
    if (column < 0 || column >= kColumnCount) throw std::out_of_range("column out of range");
}

// `s` must not be empty, because back() on an empty string is undefined; the caller tests that
// first.
bool EndsWithClosingMark(const std::string& s) {
    const char last = s.back();
    return last == '.' || last == '!' || last == '?' || last == ' ';
}

} // namespace

std::string NormalizeLine(std::string_view line) {
    return NormalizeTimes(line, 0, true, '.');
}

std::string AutoReplaceText(std::string_view text, const std::vector<ReplacePair>& pairs, const LineCleanUp& cleanUp) {
    std::string subject = AutoReplaceSubject(text, cleanUp);
    ApplyAutoReplacePairs(subject, pairs);
    return subject;
}

std::string AutoReplaceSubject(std::string_view text, const LineCleanUp& cleanUp) {
    // Line clean-up: a line shorter than two bytes goes, every other line is rewritten.
    std::string subject;
    // Room for some growth in clean-up, plus the CR LF a last line without an ending gains: 1600
    // bytes of text reserve 1600 + 100 + 2 = 1702.
    ReserveLarge(subject, text.size() + text.size() / 16 + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t e = i;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n')
            ++e;
        const std::string_view line = text.substr(i, e - i);
        // CR LF counts as one ending: in "ab\r\ncd" e moves from 2 to 4. At the end of the text e
        // stays put, which ends the loop.
        if (e < text.size()) e += (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1;
        i = e;
        // The raw line is measured, so a line that clean-up itself empties still yields a CR LF. i
        // has already moved on, so skipping cannot stall the loop.
        if (line.size() < 2) continue;
        // An empty `cleanUp` function leaves the line as it is.
        subject += cleanUp ? cleanUp(line) : std::string(line);
        subject += "\r\n";
    }
    return subject;
}

void ApplyAutoReplacePairs(std::string& subject, const std::vector<ReplacePair>& pairs) {
    // Each pair works on the result of the pairs before it, so their order matters.
    for (const ReplacePair& pair : pairs)
        PatternPair(pair.find, pair.replacement).Apply(subject, DelEffect::RemoveLines);
}

bool AutoReplaceIsLineLocal(const std::vector<ReplacePair>& pairs) {
    for (const ReplacePair& pair : pairs) {
        const PatternPair pattern(pair.find, pair.replacement);
        // A pair that cannot match is passed over, since it cannot reach across a line ending; an
        // empty list gives true.
        if (pattern.CanMatch() && !pattern.MatchesWithinLines()) return false;
    }
    return true;
}

int AutoReplaceTable(EditorTable& table, int currentColumn, const std::vector<ReplacePair>& pairs) {
    CheckColumn(currentColumn);
    const int column = currentColumn <= kColTime ? kColFullTitle : currentColumn;
    // Pairs form the outer loop: one pair goes over all rows before the next starts.
    for (const ReplacePair& pair : pairs) {
        const PatternPair pattern(pair.find, pair.replacement);
        for (int r = 1; r < table.RowCount(); ++r) {
            std::string& cell = table.Cell(r, column);
            pattern.Apply(cell, DelEffect::EmptySubject);
            // This runs after every pair, even on a cell the pair left alone, so later pairs see
            // the added stop: "News" is "News." by the second pair. With no pairs, no stop is
            // added.
            if (column == kColFullTitle && !cell.empty() && !EndsWithClosingMark(cell)) cell += '.';
        }
    }
    return column;
}

namespace {

// The walk of both forms: cells first ... end - 1 of `cellAt`, each asked about (Confirm) when it would change.
template <class CellAt>
FindReplaceResult ReplaceInCells(int first, int end, CellAt&& cellAt, std::string_view find,
                                 std::string_view replacement, ReplaceMode mode, const RowDecider& decide) {
    // Checked before the walk, so a missing decider throws with no cell changed.
    if (mode == ReplaceMode::Confirm && !decide) throw std::invalid_argument("confirmation needs a decider");
    FindReplaceResult result;
    const PatternPair pattern(find, replacement);
    for (int r = first; r < end; ++r) {
        std::string& cell = cellAt(r);
        // The pair works on a copy, so the decider can be shown both texts and Skip or Cancel
        // leaves the cell intact.
        std::string subject = cell;
        pattern.Apply(subject, DelEffect::EmptySubject);
        // Compares the texts, not whether a match occurred: replacing a match with identical text
        // neither asks nor counts.
        if (subject == cell) continue;
        if (mode == ReplaceMode::Confirm) {
            const RowDecision d = decide(r, cell, subject);
            if (d == RowDecision::Cancel) {
                result.cancelled = true;
                break;
            }
            if (d == RowDecision::Skip) continue;
        }
        // Must follow the decision, because `decide` receives views of both strings.
        cell.swap(subject);
        ++result.replacedRows;
    }
    return result;
}

} // namespace

FindReplaceResult FindAndReplace(EditorTable& table, int column, std::string_view find, std::string_view replacement,
                                 ReplaceMode mode, const RowDecider& decide) {
    CheckColumn(column);
    // Starts at row 1 to leave the header row alone.
    return ReplaceInCells(
        1, table.RowCount(), [&](int r) -> std::string& { return table.Cell(r, column); }, find, replacement, mode,
        decide);
}

FindReplaceResult FindAndReplaceLines(std::vector<std::string>& lines, std::string_view find,
                                      std::string_view replacement, ReplaceMode mode, const RowDecider& decide) {
    // Lines have no header, so the walk starts at 0 and the decider gets zero-based indexes.
    return ReplaceInCells(
        0, static_cast<int>(lines.size()), [&](int i) -> std::string& { return lines[static_cast<std::size_t>(i)]; },
        find, replacement, mode, decide);
}

} // namespace orlamo::text
