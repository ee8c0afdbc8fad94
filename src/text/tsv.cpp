// Reading and writing the tab-separated files of the batch tool.
#include "text/tsv.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace orlamo::text {

// Converts between tab-separated text and the table, rule and pair records of the tool. Reading
// goes through ForEachRecord, which cuts the text at LF, lets SplitTsvLine split and unescape the
// line, checks the field count and passes the fields to a callback that moves them into a record.
// Writing goes through AppendTsvField, whose escapes keep raw TAB and LF free to serve as
// separators. A bad line throws TsvError, which drops what a collecting reader had gathered so
// far, while rows that ForEachTableTsvRow has handed on stay with the receiver.
TsvError::TsvError(int line, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem), line_(line), problem_(problem) {}

std::vector<std::string> SplitTsvLine(std::string_view line, int lineNumber) {
    // Starting with one empty field makes n TABs give n + 1 fields, so an empty line is one empty
    // field and not zero fields.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\r') {
            // A file with CR LF line ends is refused here too, because the cut at LF leaves the CR
            // at the end of the line. fields.size() is the 1-based number of the field being
            // built.
            throw TsvError(lineNumber,
                           "carriage return in field " + std::to_string(fields.size()) + " (write it as \\r)");
        } else if (c != '\\') {
            fields.back() += c;
        } else {
            // Must come before the switch reads the next byte, which does not exist at the end of
            // the line. A backslash before a TAB is caught here as well, so the message names the
            // field's end and not an unknown escape.
            if (i + 1 == line.size() || line[i + 1] == '\t')
                throw TsvError(lineNumber, "backslash at the end of field " + std::to_string(fields.size()));
            // Steps onto the escape letter, and the loop's own ++i then passes it. Two backslashes
            // followed by t therefore give a backslash and the letter t, not a TAB.
            switch (line[++i]) {
            case 't':
                fields.back() += '\t';
                break;
            case 'n':
                fields.back() += '\n';
                break;
            case 'r':
                fields.back() += '\r';
                break;
            case '\\':
                fields.back() += '\\';
                break;
            default:
                throw TsvError(lineNumber, std::string("unknown escape \\") + line[i] + " in field " +
                                               std::to_string(fields.size()));
            }
        }
    }
    return fields;
}

std::string EscapeTsvField(std::string_view field) {
    std::string out;
    // Exact when nothing needs escaping; an escaped byte takes one byte more.
    out.reserve(field.size());
    AppendTsvField(out, field);
    return out;
}

void AppendTsvField(std::string& out, std::string_view field) {
    for (char c : field) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        // Without this case a field holding a backslash and the letter t would be read back as a
        // TAB.
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

void AppendTableTsvRow(std::string& out, const TableRow& row) {
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0) out += '\t';
        AppendTsvField(out, row[static_cast<std::size_t>(c)]);
    }
    out += '\n';
}

namespace {

// Calls fn(lineNumber, fields) for every line; a final LF does not start another line.
template <class Fn> void ForEachRecord(std::string_view tsv, size_t fieldCount, Fn&& fn) {
    int number = 0;
    size_t pos = 0;
    while (pos < tsv.size()) {
        size_t end = tsv.find('\n', pos);
        // The last line may lack its LF; pos then ends one past the size, which also stops the
        // loop.
        if (end == std::string_view::npos) end = tsv.size();
        ++number;
        std::vector<std::string> fields = SplitTsvLine(tsv.substr(pos, end - pos), number);
        // An empty line counts as one field, so it is refused for the record forms read here,
        // which have two fields or more.
        if (fields.size() != fieldCount)
            throw TsvError(number, "expected " + std::to_string(fieldCount) + " fields, found " +
                                       std::to_string(fields.size()));
        // The fields are passed as a modifiable lvalue and belong to this line alone, so fn may
        // move the strings out.
        fn(number, fields);
        pos = end + 1;
    }
}

// Moves the text out of the field, so the caller must not read that field afterwards.
std::optional<std::string> NullIfEmpty(std::string& field) {
    if (field.empty()) return std::nullopt;
    return std::move(field);
}

} // namespace

std::string WriteTableTsv(const EditorTable& table) {
    std::string out;
    for (int r = 1; r < table.RowCount(); ++r)
        AppendTableTsvRow(out, table.rows[static_cast<std::size_t>(r)]);
    return out;
}

void ForEachTableTsvRow(std::string_view tsv, const std::function<void(TableRow&&)>& onRow) {
    ForEachRecord(tsv, kColumnCount, [&](int, std::vector<std::string>& fields) {
        TableRow row;
        // The field count is already checked against kColumnCount, so the move fills the same
        // columns that AppendTableTsvRow writes.
        std::move(fields.begin(), fields.end(), row.begin());
        onRow(std::move(row));
    });
}

EditorTable ReadTableTsv(std::string_view tsv) {
    EditorTable table;
    table.rows.push_back(EditorTable::Headers());
    ForEachRecord(tsv, kColumnCount, [&](int, std::vector<std::string>& fields) {
        // The reference is good until the next emplace_back, which may relocate the rows; it is
        // used within this call alone.
        TableRow& row = table.rows.emplace_back();
        std::move(fields.begin(), fields.end(), row.begin());
    });
    return table;
}

std::vector<RuleRecord> ReadRulesTsv(std::string_view tsv) {
    std::vector<RuleRecord> rules;
    ForEachRecord(tsv, 5, [&](int number, std::vector<std::string>& f) {
        RuleRecord& rule = rules.emplace_back();
        if (!f[0].empty()) {
            long long value = 0;
            const char* last = f[0].data() + f[0].size();
            const auto [ptr, ec] = std::from_chars(f[0].data(), last, value);
            // from_chars accepts no leading blank or plus sign. "12x" stops at the x, so ptr
            // differs from last, and a number too large for long long sets ec; both are refused.
            if (ec != std::errc() || ptr != last)
                throw TsvError(number, "PRIOR \"" + f[0] + "\" is not a whole number");
            rule.prior = value;
        }
        rule.findType = NullIfEmpty(f[1]);
        rule.spType = NullIfEmpty(f[2]);
        rule.zoneFind = NullIfEmpty(f[3]);
        rule.deystvie = NullIfEmpty(f[4]);
    });
    // The sort must be stable to keep equal priorities in file order: PRIOR 5, empty, 5 becomes
    // empty, the first 5, the second 5.
    std::stable_sort(rules.begin(), rules.end(), [](const RuleRecord& a, const RuleRecord& b) {
        return a.prior < b.prior; // nullopt orders before every value
    });
    return rules;
}

std::vector<PairRecord> ReadPairsTsv(std::string_view tsv) {
    std::vector<PairRecord> pairs;
    ForEachRecord(tsv, 2, [&](int, std::vector<std::string>& f) {
        // Unlike in the rules, an empty field stays an empty string here.
        pairs.push_back({std::move(f[0]), std::move(f[1])});
    });
    return pairs;
}

namespace {

// Fields joined by TAB, escaped, the line ended by LF.
void AppendRecord(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) out += '\t';
        first = false;
        AppendTsvField(out, field);
    }
    out += '\n';
}

} // namespace

std::string WriteRulesTsv(const std::vector<RuleRecord>& rules) {
    std::string out;
    // The temporary strings made for the call live until AppendRecord returns, so the views in the
    // list stay valid. An empty string is written just like a null and is read back as null.
    for (const RuleRecord& r : rules)
        AppendRecord(out, {r.prior ? std::to_string(*r.prior) : std::string(), r.findType.value_or(""),
                           r.spType.value_or(""), r.zoneFind.value_or(""), r.deystvie.value_or("")});
    return out;
}

std::string WritePairsTsv(const std::vector<PairRecord>& pairs) {
    std::string out;
    for (const PairRecord& p : pairs)
        AppendRecord(out, {p.text, p.repl});
    return out;
}

std::vector<CategoryPairRecord> ReadCategoryPairsTsv(std::string_view tsv) {
    std::vector<CategoryPairRecord> pairs;
    ForEachRecord(tsv, 3, [&](int number, std::vector<std::string>& f) {
        // NAME alone is required; TEXT and REPL may be empty. The pairs are neither sorted nor
        // grouped, since their order in the file is the order they apply in.
        if (f[0].empty()) throw TsvError(number, "the category NAME is empty");
        pairs.push_back({std::move(f[0]), {std::move(f[1]), std::move(f[2])}});
    });
    return pairs;
}

// Names must not be empty if ReadCategoryPairsTsv is to read the result.
std::string WriteCategoryPairsTsv(const std::vector<CategoryPairRecord>& pairs) {
    std::string out;
    for (const CategoryPairRecord& p : pairs)
        AppendRecord(out, {p.name, p.pair.text, p.pair.repl});
    return out;
}

} // namespace orlamo::text
