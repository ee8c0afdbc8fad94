// The text commands: a thin shell over the text engines, run by orlamo-cli itself.
#include "cli/text_commands.h"

#include "cli/args.h"
#include "cli/io.h"
#include "platform/cp1251.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"
#include "text/case_change.h"
#include "text/documents.h"
#include "text/duplicates.h"
#include "text/editor_table.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"
#include "text/tsv.h"
#include "text/xml_packet.h"

#include <functional>
#include <map>
#include <unistd.h>

namespace orlamo::cli {

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    return text::TxtDocument(lines);
}

text::EditorTable InputTable(const Context& ctx) {
    try {
        return text::ReadTableTsv(ctx.input);
    } catch (const text::TsvError& e) {
        throw UsageError(std::string("stdin: ") + e.what());
    }
}

// The input table's rows one at a time, after every line was found good (bad input leaves stdout empty), so
// that a command holds its input text and the rows its work needs, not the whole table as well.
void ForEachInputRow(const Context& ctx, const std::function<void(text::TableRow&&)>& onRow) {
    try {
        text::ForEachTableTsvRow(ctx.input, [](text::TableRow&&) {});
    } catch (const text::TsvError& e) {
        throw UsageError(std::string("stdin: ") + e.what());
    }
    text::ForEachTableTsvRow(ctx.input, onRow);
}

// Table rows written to stdout as they come, a block at a time (through the boundary with --utf8).
class RowOutput {
public:
    explicit RowOutput(Context& ctx) : ctx_(ctx) { block_.reserve(kBlock + 4096); }
    void Add(const text::TableRow& row) {
        text::AppendTableTsvRow(block_, row);
        if (block_.size() >= kBlock) Flush();
    }
    void Finish() {
        Flush();
        ctx_.written = true;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Flush() {
        WriteAll(STDOUT_FILENO, ctx_.utf8 ? cp1251::ToUtf8(block_) : block_);
        block_.clear();
    }
    Context& ctx_;
    std::string block_;
};

} // namespace

std::vector<text::ReplacePair> ReadPairsFile(Context& ctx, const std::string& path) {
    std::vector<text::PairRecord> records;
    try {
        records = text::ReadPairsTsv(ctx.ReadTextFile(path));
    } catch (const text::TsvError& e) {
        throw UsageError(path + ": " + e.what());
    }
    std::vector<text::ReplacePair> pairs;
    pairs.reserve(records.size());
    for (auto& r : records)
        pairs.push_back({std::move(r.text), std::move(r.repl)});
    return pairs;
}

std::vector<text::AbbrevRule> ReadRulesFile(Context& ctx, const std::string& path) {
    std::vector<text::RuleRecord> records;
    try {
        records = text::ReadRulesTsv(ctx.ReadTextFile(path));
    } catch (const text::TsvError& e) {
        throw UsageError(path + ": " + e.what());
    }
    std::vector<text::AbbrevRule> rules;
    rules.reserve(records.size());
    for (const auto& r : records) {
        rules.push_back({r.spType.value_or(""), r.findType.value_or(""), r.deystvie.value_or(""),
                         text::ZoneFromText(r.zoneFind.value_or(""))});
    }
    return rules;
}

std::string CmdNormalize(Context& ctx) {
    Args args(ctx.words, {"shift"}, {"clean"});
    args.ExpectPositional(0, ctx.usage);
    const long shift = args.Integer("shift").value_or(0);
    if (shift < -100000 || shift > 100000) throw UsageError("--shift is out of range");
    // Without clean-up no rule looks past a line feed: pieces cut after one give the whole text's result.
    if (!args.Flag("clean") && !ctx.utf8) {
        StreamNormalize(STDIN_FILENO, STDOUT_FILENO, static_cast<int>(shift));
        ctx.written = true;
        return {};
    }
    LoadInput(ctx);
    return text::NormalizeTimes(ctx.input, static_cast<int>(shift), args.Flag("clean"), '.');
}

// The input is one subject. A pair whose matches stay within a line gives the same result piece by piece, so it
// streams, unless a "Del" somewhere could empty the whole output. Text crossing the boundary (--utf8) is checked
// whole before anything is written.
std::string CmdPattern(Context& ctx) {
    if (ctx.utf8) LoadInput(ctx);
    std::vector<std::string> words;
    try {
        Args args(ctx.words, {}, {});
        args.ExpectPositional(2, ctx.usage);
        words = args.Positional();
    } catch (const UsageError&) {
        if (!ctx.utf8) DiscardAll(STDIN_FILENO); // as when the input is read first: an unreadable one is reported
        throw;
    }
    const text::PatternPair pair(words[0], words[1]);
    if (!ctx.utf8 && pair.MatchesWithinLines() && !pair.MayExpandToDel()) {
        StreamPattern(STDIN_FILENO, STDOUT_FILENO, pair);
        ctx.written = true;
        return {};
    }
    if (!ctx.utf8) LoadInput(ctx);
    std::string subject = std::move(ctx.input);
    pair.Apply(subject);
    return subject;
}

std::string CmdAutoReplace(Context& ctx) {
    Args args(ctx.words, {"pairs", "column"}, {});
    args.ExpectPositional(0, ctx.usage);
    const auto pairs = ReadPairsFile(ctx, args.Required("pairs"));
    if (auto column = args.Integer("column")) {
        if (*column < 0 || *column >= text::kColumnCount) throw UsageError("--column must be 0 to 6");
        text::EditorTable table = InputTable(ctx);
        text::AutoReplaceTable(table, static_cast<int>(*column), pairs);
        return text::WriteTableTsv(table);
    }
    return text::AutoReplaceText(ctx.input, pairs);
}

std::string CmdAbbreviate(Context& ctx) {
    Args args(ctx.words, {"rules", "pairs"}, {});
    args.ExpectPositional(0, ctx.usage);
    const auto rules = ReadRulesFile(ctx, args.Required("rules"));
    std::vector<text::ReplacePair> pairs;
    if (auto p = args.Value("pairs")) pairs = ReadPairsFile(ctx, *p);
    // Every row's variant is its own: the rows are built a batch at a time.
    constexpr std::size_t kBatch = 4096;
    RowOutput output(ctx);
    text::EditorTable batch;
    auto build = [&] {
        text::BuildAbbreviatedVariant(batch, rules, pairs);
        for (std::size_t r = 1; r < batch.rows.size(); ++r)
            output.Add(batch.rows[r]);
        batch.rows.clear();
    };
    ForEachInputRow(ctx, [&](text::TableRow&& row) {
        if (batch.rows.empty()) batch.rows.push_back(text::EditorTable::Headers());
        batch.rows.push_back(std::move(row));
        if (batch.rows.size() > kBatch) build();
    });
    if (!batch.rows.empty()) build();
    output.Finish();
    return {};
}

std::string CmdVariant(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, ctx.usage);
    return Lines(text::AbbreviatedVariantLines(InputTable(ctx)));
}

std::string CmdDedupe(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, ctx.usage);
    RowOutput output(ctx);
    text::DuplicateGrouper grouper([&](const text::TableRow& row) { output.Add(row); });
    ForEachInputRow(ctx, [&](text::TableRow&& row) { grouper.Add(std::move(row)); });
    grouper.Finish();
    output.Finish();
    return {};
}

std::string CmdXml(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, ctx.usage);
    return Lines(text::XmlPacketLines(InputTable(ctx)));
}

std::string CmdCase(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, ctx.usage);
    static const std::map<std::string, text::CaseChange> kinds = {{"upper", text::CaseChange::kUpper},
                                                                  {"lower", text::CaseChange::kLower},
                                                                  {"sentence", text::CaseChange::kSentence},
                                                                  {"words", text::CaseChange::kWords}};
    auto it = kinds.find(args.Positional()[0]);
    if (it == kinds.end()) throw UsageError("unknown case change '" + args.Positional()[0] + "'");
    return text::ChangeCase(ctx.input, it->second);
}

} // namespace orlamo::cli
