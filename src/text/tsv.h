// The batch tool's tab-separated files: editor tables, abbreviation rules and auto-replace pairs. One
// record per line, fields separated by TAB, LF after every line; inside a field the escapes \t \n \r and
// \\ stand for TAB, LF, CR and the backslash. A bad line is reported with its number and the problem.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/editor_table.h"

namespace orlamo::text {

// A line that is not a valid record: its 1-based number and what is wrong. what() is "line N: problem".
class TsvError : public std::runtime_error {
public:
    TsvError(int line, const std::string& problem);
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    int line_;
    std::string problem_;
};

// Splits one line into its fields and undoes the escapes. A raw CR, an unknown escape or a backslash that
// ends a field is malformed (TsvError with `lineNumber`).
std::vector<std::string> SplitTsvLine(std::string_view line, int lineNumber);
// Escapes TAB, LF, CR and the backslash of one field.
std::string EscapeTsvField(std::string_view field);
// The same, appended to `out`.
void AppendTsvField(std::string& out, std::string_view field);

// Table rows 1..last, one line each with the seven columns, every line ended by LF. The header row is not
// written; the trailing empty row is, as a line of six TABs.
std::string WriteTableTsv(const EditorTable& table);
// One line of WriteTableTsv, appended to `out`.
void AppendTableTsvRow(std::string& out, const TableRow& row);
// The reverse: headers in row 0, then one row per line, nothing added or dropped. A final LF does not
// start another line; every other line, an empty one included, must hold exactly seven fields.
EditorTable ReadTableTsv(std::string_view tsv);
// The rows of ReadTableTsv handed to `onRow` one at a time as they are read (the header row is not); a bad line
// raises TsvError when it is reached, after the rows before it.
void ForEachTableTsvRow(std::string_view tsv, const std::function<void(TableRow&&)>& onRow);

// One abbreviation rule of a rules file: PRIOR FIND_TYPE SP_TYPE ZONE_FIND DEYSTVIE. An empty field is
// null; PRIOR, when given, is a whole number.
struct RuleRecord {
    std::optional<long long> prior;
    std::optional<std::string> findType;
    std::optional<std::string> spType;
    std::optional<std::string> zoneFind;
    std::optional<std::string> deystvie;
};
// The rules of a file in the order they apply: ascending PRIOR, a null PRIOR before every number (as the
// store orders them), equal PRIOR in file order.
std::vector<RuleRecord> ReadRulesTsv(std::string_view tsv);

// One auto-replace pair of a pairs file: TEXT REPL. An empty REPL is the empty text.
struct PairRecord {
    std::string text;
    std::string repl;
};
// The pairs of a file, in file order.
std::vector<PairRecord> ReadPairsTsv(std::string_view tsv);

// The writers of the two forms above: a null field as an empty one; ReadRulesTsv and ReadPairsTsv read back what
// they write.
std::string WriteRulesTsv(const std::vector<RuleRecord>& rules);
std::string WritePairsTsv(const std::vector<PairRecord>& pairs);

// One auto-replace pair with its category, as the whole of table REPL is written: NAME TEXT REPL. A category's pairs
// stand in the order they apply.
struct CategoryPairRecord {
    std::string name;
    PairRecord pair;
};
std::vector<CategoryPairRecord> ReadCategoryPairsTsv(std::string_view tsv);
std::string WriteCategoryPairsTsv(const std::vector<CategoryPairRecord>& pairs);

} // namespace orlamo::text
