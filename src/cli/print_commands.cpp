// A glued day for printing, and the rule sets as files.
#include "cli/print_commands.h"

#include "cli/args.h"
#include "cli/store_commands.h"
#include "cli/text_commands.h"
#include "editor/core/programme_load.h"
#include "editor/core/replace_pairs.h"
#include "platform/cp1251.h"
#include "store/database.h"
#include "text/abbreviation.h"
#include "text/documents.h"
#include "text/editor_table.h"
#include "text/tsv.h"

#include <algorithm>
#include <map>
#include <optional>

namespace orlamo::cli {

namespace {

// A table from standard input becomes the printed lines of a day, and two rule sets move between
// the store and TSV text. The day takes its rules from files or from the store, shortens the table
// in place and only then renders it. Both imports parse their file before the store is opened,
// then delete and insert within one transaction, so the old rows give way only at the commit. Text
// that does not parse as TSV ends as a UsageError.
text::EditorTable InputTable(const Context& ctx) {
    try {
        return text::ReadTableTsv(ctx.input);
    } catch (const text::TsvError& e) {
        throw UsageError(std::string("stdin: ") + e.what());
    }
}

// The lines of the text view of a day gluing: a row without a "№" (a spacer, a day or a channel heading) is its
// heading text; an item is its time and full title, or, in the abbreviated variant, its time, type and short title.
// The empty lines of the spacer before the first heading and of the trailing rows are left out.
std::vector<std::string> DayLines(const text::EditorTable& table, bool variant) {
    std::vector<std::string> lines;
    // Row 0 gives no line, so a table of one row or none yields an empty result.
    for (int r = 1; r < table.RowCount(); ++r) {
        const text::TableRow& row = table.rows[static_cast<std::size_t>(r)];
        if (row[text::kColNum].empty())
            lines.emplace_back(cp1251::TrimView(row[text::kColFullTitle]));
        else
            lines.push_back(variant ? text::AbbreviatedLine(row) : text::TextViewLine(row));
    }
    // Only the outer empty lines go: "", "A", "", "B", "" becomes "A", "", "B". When every line is
    // empty this loop removes them all, and the search and erase below then work on an empty
    // vector.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    lines.erase(lines.begin(), first);
    return lines;
}

// The rules of SOKR as their file has them.
std::vector<text::RuleRecord> StoreRules(store::Transaction& tx) {
    std::vector<text::RuleRecord> rules;
    // NULL becomes an absent value, so a column that was never filled stays distinct from one
    // holding empty text.
    const auto text = [](const store::Value& v) { return v.IsNull() ? std::nullopt : std::optional(v.AsBytes()); };
    for (const store::Row& r :
         store::Query(tx, "select PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE from SOKR order by PRIOR, ID"))
        rules.push_back({r[0].IsNull() ? std::nullopt : std::optional<long long>(r[0].AsInt()), text(r[1]), text(r[2]),
                         text(r[3]), text(r[4])});
    return rules;
}

// Without a category the pairs come grouped by name, each group in its NUM order. A NULL column is
// read as empty text here, unlike in StoreRules.
std::vector<text::CategoryPairRecord> StorePairs(store::Transaction& tx, const std::optional<std::string>& category) {
    std::vector<text::CategoryPairRecord> pairs;
    const std::string select = "select NAME, TEXT, REPL from REPL";
    const std::vector<store::Row> rows =
        category ? store::Query(tx, select + " where NAME = ? order by NUM", {store::Value(*category)})
                 : store::Query(tx, select + " order by NAME, NUM");
    for (const store::Row& r : rows)
        pairs.push_back({r[0].BytesOrEmpty(), {r[1].BytesOrEmpty(), r[2].BytesOrEmpty()}});
    return pairs;
}

// `read` is the parser to use, and its result type is passed through. The file is fetched outside
// the try, so a failure to read it keeps its own message and only parse errors get the file's name
// and the closing words.
template <typename Read> auto ReadTsvFile(Context& ctx, const std::string& word, Read read) {
    const std::string bytes = ctx.ReadTextFile(word);
    try {
        return read(bytes);
    } catch (const text::TsvError& e) {
        throw UsageError((word == kStandardInput ? std::string("stdin") : ctx.PathOf(word)) + ": " + e.what() +
                         "; nothing was imported");
    }
}

// SOKR replaced by the rules of the file, all or nothing; the rule windows of other desks wait meanwhile.
std::size_t ImportRules(store::Database& db, const std::vector<text::RuleRecord>& rules) {
    // All rules are checked before the transaction starts, so the delete is never reached with an
    // incomplete rule and `*r.prior` below always has a value. Messages count rules from 1.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!rules[i].findType || !rules[i].prior)
            throw UsageError("rule " + std::to_string(i + 1) +
                             ": FIND_TYPE and PRIOR are required; nothing was imported");
    }
    store::Transaction tx(db, store::TransactionOptions{true, {"SOKR"}});
    tx.Start();
    store::Exec(tx, "delete from SOKR");
    store::Statement insert(tx,
                            "insert into SOKR (PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE) values (?, ?, ?, ?, ?)");
    // The reverse of the reading in StoreRules: an absent field goes in as an empty Value, not as
    // empty text.
    const auto value = [](const std::optional<std::string>& v) { return v ? store::Value(*v) : store::Value(); };
    for (const text::RuleRecord& r : rules)
        insert.Execute({store::Value(static_cast<std::int64_t>(*r.prior)), value(r.findType), value(r.spType),
                        value(r.zoneFind), value(r.deystvie)});
    tx.Commit();
    return rules.size();
}

// REPL (or the one category) replaced by the pairs of the file, numbered 1, 2 … in each category, all or nothing.
std::size_t ImportPairs(store::Database& db, const std::vector<text::CategoryPairRecord>& pairs,
                        const std::optional<std::string>& category) {
    store::Transaction tx(db, store::TransactionOptions{true, {"REPL"}});
    tx.Start();
    // With a category only its own rows are deleted. CmdRules gives each pair that same name, so
    // the other categories stay as they are.
    if (category)
        store::Exec(tx, "delete from REPL where NAME = ?", {store::Value(*category)});
    else
        store::Exec(tx, "delete from REPL");
    store::Statement insert(tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)");
    // A name's counter starts at 0 when first met and is raised before use: names A, B, A get the
    // numbers 1, 1, 2. The file's order therefore holds within each category even when categories
    // are mixed.
    std::map<std::string, int> numbers;
    for (const text::CategoryPairRecord& p : pairs)
        insert.Execute({store::Value(p.name), store::Value(p.pair.text), store::Value(p.pair.repl),
                        store::Value(++numbers[p.name])});
    tx.Commit();
    return pairs.size();
}

} // namespace

std::string CmdDay(Context& ctx) {
    Args args(ctx.words, {"rules", "pairs", "db", "db-user", "db-password"}, {"full"});
    args.ExpectPositional(0, ctx.usage);
    // The option checks come before the table is parsed or the store opened, so a contradictory
    // command line fails first.
    if (args.Flag("full") && (args.Value("rules") || args.Value("pairs")))
        throw UsageError("--full takes no rules: it prints the full titles");
    if (args.Value("pairs") && !args.Value("rules")) throw UsageError("--pairs goes with --rules");
    if (args.Value("rules") && (args.Value("db") || args.Value("db-user") || args.Value("db-password")))
        throw UsageError("--rules replaces the store's rules: give one or the other");
    text::EditorTable table = InputTable(ctx);
    // Full titles need no rules, so this way out never opens a store.
    if (args.Flag("full")) return text::TxtDocument(DayLines(table, false));
    std::vector<text::AbbrevRule> rules;
    std::vector<text::ReplacePair> pairs;
    // With --rules alone the pairs stay empty; the store's pairs are not used to fill the gap.
    if (const auto file = args.Value("rules")) {
        rules = ReadRulesFile(ctx, *file);
        if (const auto p = args.Value("pairs")) pairs = ReadPairsFile(ctx, *p);
    } else {
        store::Database db = OpenCommandStore(args, ctx);
        store::Transaction tx(db);
        tx.Start();
        rules = editor::ReadAbbrevRules(tx);
        pairs = editor::ReadSokrPairs(tx);
        tx.Commit();
    }
    // This must come before DayLines, which takes the short titles from the table as changed here.
    text::BuildAbbreviatedVariant(table, rules, pairs);
    return text::TxtDocument(DayLines(table, true));
}

std::string CmdRules(Context& ctx) {
    Args args(ctx.words, {"category", "db", "db-user", "db-password"}, {});
    const std::vector<std::string>& words = args.Positional();
    // Missing words become empty strings, which fail the test below and lead to the usage message.
    const std::string job = words.empty() ? std::string() : words[0];
    const std::string set = words.size() > 1 ? words[1] : std::string();
    if ((job != "export" && job != "import") || (set != "abbreviations" && set != "replacements"))
        throw UsageError("usage: " + ctx.usage);
    // An import needs a third word, its file; this check is what allows words[2] to be read
    // further down.
    args.ExpectPositional(job == "export" ? 2 : 3, ctx.usage);
    const std::optional<std::string> category = args.Value("category");
    if (category && set != "replacements") throw UsageError("--category goes with replacements");
    if (job == "export") {
        store::Database db = OpenCommandStore(args, ctx);
        store::Transaction tx(db);
        tx.Start();
        std::string out;
        if (set == "abbreviations") {
            out = text::WriteRulesTsv(StoreRules(tx));
        } else if (category) {
            // With --category the name is left out of the file, so importing that file takes
            // --category again to supply it.
            std::vector<text::PairRecord> pairs;
            for (text::CategoryPairRecord& p : StorePairs(tx, category))
                pairs.push_back(std::move(p.pair));
            out = text::WritePairsTsv(pairs);
        } else {
            out = text::WriteCategoryPairsTsv(StorePairs(tx, std::nullopt));
        }
        tx.Commit();
        return out;
    }
    // The file is read whole and checked before the store is opened: a faulty one changes nothing.
    const std::string& file = words[2];
    if (set == "abbreviations") {
        const auto rules = ReadTsvFile(ctx, file, text::ReadRulesTsv);
        store::Database db = OpenCommandStore(args, ctx);
        return std::to_string(ImportRules(db, rules)) + " abbreviation rules imported\n";
    }
    std::vector<text::CategoryPairRecord> pairs;
    // Pairs from a file without names get the option's category here, so ImportPairs receives the
    // same kind of record either way.
    if (category) {
        for (text::PairRecord& p : ReadTsvFile(ctx, file, text::ReadPairsTsv))
            pairs.push_back({*category, std::move(p)});
    } else {
        pairs = ReadTsvFile(ctx, file, text::ReadCategoryPairsTsv);
    }
    store::Database db = OpenCommandStore(args, ctx);
    // An empty list of pairs still runs the delete: it clears REPL, or the one category, and
    // reports 0.
    return std::to_string(ImportPairs(db, pairs, category)) + " auto-replace pairs imported\n";
}

} // namespace orlamo::cli
