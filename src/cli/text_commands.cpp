// The text commands: a thin shell over the text engines, run by orlamo-cli itself.
#include "cli/text_commands.h"

#include "cli/args.h"
#include "cli/io.h"
#include "platform/cp1251.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"
#include "text/case_change.h"
#include "text/duplicates.h"
#include "text/editor_table.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"
#include "text/tsv.h"
#include "text/xml_packet.h"

#include <functional>
#include <map>
#include <string_view>
#include <unistd.h>

namespace orlamo::cli {

namespace {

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

// Text written to stdout as it comes, a block at a time (through the boundary with --utf8).
class BlockOutput {
public:
    explicit BlockOutput(Context& ctx) : ctx_(ctx) { block_.reserve(kBlock + 4096); }
    void Add(std::string_view text) {
        if (text.size() < kBlock) {
            block_.append(text);
            if (block_.size() >= kBlock) Flush();
            return;
        }
        Flush();
        for (std::size_t at = 0; at < text.size(); at += kBlock) // a byte is a character: any cut will do
            Write(text.substr(at, kBlock));
    }
    // The room to append to; Added() after appending.
    std::string& Block() { return block_; }
    void Added() {
        if (block_.size() >= kBlock) Flush();
    }
    void Finish() {
        Flush();
        ctx_.written = true;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Write(std::string_view text) {
        if (ctx_.utf8)
            WriteAll(STDOUT_FILENO, cp1251::ToUtf8(text));
        else
            WriteAll(STDOUT_FILENO, text);
    }
    void Flush() {
        if (block_.empty()) return;
        Write(block_);
        block_.clear();
    }
    Context& ctx_;
    std::string block_;
};

// Table rows written to stdout as they come.
class RowOutput {
public:
    explicit RowOutput(Context& ctx) : out_(ctx) {}
    void Add(const text::TableRow& row) {
        text::AppendTableTsvRow(out_.Block(), row);
        out_.Added();
    }
    void Finish() { out_.Finish(); }

private:
    BlockOutput out_;
};

// Lines of a TXT document (each ended by CR LF) written to stdout as they come.
class LineOutput {
public:
    explicit LineOutput(Context& ctx) : out_(ctx) {}
    void Add(std::string_view line) {
        out_.Block().append(line).append("\r\n");
        out_.Added();
    }
    void Finish() { out_.Finish(); }

private:
    BlockOutput out_;
};

// The input's rows run through `work` a batch at a time (the header row in front, as the table engines expect),
// each batch's rows then written; for engines whose every row is its own.
void ForEachInputBatch(Context& ctx, const std::function<void(text::EditorTable&)>& work) {
    constexpr std::size_t kBatch = 4096;
    RowOutput output(ctx);
    text::EditorTable batch;
    auto build = [&] {
        work(batch);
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
}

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

// Loads its input itself, because the streaming route must find stdin unread; the other route
// needs the whole text in ctx.input.
std::string CmdNormalize(Context& ctx) {
    Args args(ctx.words, {"shift"}, {"clean"});
    args.ExpectPositional(0, ctx.usage);
    const long shift = args.Integer("shift").value_or(0);
    // Checked while still a long, so the casts to int below cannot lose digits. Both limits are
    // accepted: 100000 passes, 100001 does not.
    if (shift < -100000 || shift > 100000) throw UsageError("--shift is out of range");
    // Without clean-up no rule looks past a line feed: pieces cut after one give the whole text's result.
    if (!args.Flag("clean") && !ctx.utf8) {
        // The result goes straight to stdout as it is made; ctx.written records that, and the
        // returned string stays empty.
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
        // Args lives only inside the try block, so the two words are copied out before it ends.
        Args args(ctx.words, {}, {});
        args.ExpectPositional(2, ctx.usage);
        words = args.Positional();
    } catch (const UsageError&) {
        if (!ctx.utf8) DiscardAll(STDIN_FILENO); // as when the input is read first: an unreadable one is reported
        throw;
    }
    const text::PatternPair pair(words[0], words[1]);
    // The route is chosen from the pair alone, before any input is read, since output already
    // streamed could not be taken back.
    if (!ctx.utf8 && pair.MatchesWithinLines() && !pair.MayExpandToDel()) {
        StreamPattern(STDIN_FILENO, STDOUT_FILENO, pair);
        ctx.written = true;
        return {};
    }
    // With --utf8 the input was loaded at the top, and stdin cannot be read a second time.
    if (!ctx.utf8) LoadInput(ctx);
    // The text is taken out of ctx.input and changed in place, which spares a copy of a large
    // input; ctx.input must not be used afterwards.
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
        // Every row's cell is its own.
        ForEachInputBatch(
            ctx, [&](text::EditorTable& batch) { text::AutoReplaceTable(batch, static_cast<int>(*column), pairs); });
        return {};
    }
    if (!text::AutoReplaceIsLineLocal(pairs)) { // the text is one subject: only the input goes before the pairs run
        std::string subject = text::AutoReplaceSubject(ctx.input);
        std::string().swap(ctx.input);
        text::ApplyAutoReplacePairs(subject, pairs);
        return subject;
    }
    // No match crosses a line end: the text goes piece by piece, each cut behind a LF.
    constexpr std::size_t kPiece = 1 << 20;
    BlockOutput output(ctx);
    const std::string_view input = ctx.input;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t end = input.size();
        if (input.size() - at > kPiece) {
            const std::size_t lf = input.find('\n', at + kPiece);
            if (lf != std::string_view::npos) end = lf + 1;
        }
        output.Add(text::AutoReplaceText(input.substr(at, end - at), pairs));
        at = end;
    }
    output.Finish();
    return {};
}

std::string CmdAbbreviate(Context& ctx) {
    Args args(ctx.words, {"rules", "pairs"}, {});
    args.ExpectPositional(0, ctx.usage);
    const auto rules = ReadRulesFile(ctx, args.Required("rules"));
    std::vector<text::ReplacePair> pairs;
    if (auto p = args.Value("pairs")) pairs = ReadPairsFile(ctx, *p);
    // Every row's variant is its own.
    ForEachInputBatch(ctx, [&](text::EditorTable& batch) { text::BuildAbbreviatedVariant(batch, rules, pairs); });
    return {};
}

std::string CmdVariant(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, ctx.usage);
    LineOutput output(ctx);
    ForEachInputRow(ctx, [&](text::TableRow&& row) { output.Add(text::AbbreviatedLine(row)); });
    output.Finish();
    return {};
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
    LineOutput output(ctx);
    for (const std::string& line : text::XmlPacketHead())
        output.Add(line);
    ForEachInputRow(ctx, [&](text::TableRow&& row) { output.Add(text::XmlPacketRowLine(row)); });
    for (const std::string& line : text::XmlPacketTail())
        output.Add(line);
    output.Finish();
    return {};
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
    text::ChangeCaseInPlace(ctx.input, it->second); // the input is not needed as it was
    BlockOutput output(ctx);
    output.Add(ctx.input);
    output.Finish();
    return {};
}

} // namespace orlamo::cli
