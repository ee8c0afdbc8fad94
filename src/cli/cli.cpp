// orlamo-cli command dispatch: each command reads its input, calls one core function and returns the output,
// which is written only when the whole command succeeded (bad input leaves stdout empty).
#include "cli/cli.h"

#include "cli/args.h"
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

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace orlamo::cli {

namespace {

constexpr const char* kUsage =
    "usage: orlamo-cli COMMAND [OPTIONS] [--utf8]\n"
    "Text commands read Windows-1251 text on stdin and write it on stdout (--utf8: UTF-8 on both sides,\n"
    "in the arguments and in the rules and pairs files). Tables are TSV: seven fields a row, LF-ended.\n"
    "  normalize [--shift H] [--clean]          broadcast times rewritten and shifted by H hours\n"
    "  pattern FIND REPLACEMENT                 one caret-pattern pair on the whole input\n"
    "  autoreplace --pairs FILE [--column N]    auto-replace run on text, or on a table's column N\n"
    "  abbreviate --rules FILE [--pairs FILE]   abbreviated variant of a table (pairs: category SOKR)\n"
    "  variant                                  the abbreviated variant's text lines of a table\n"
    "  dedupe                                   repeated broadcasts of a table gathered into one row\n"
    "  xml                                      the XML data packet of a table\n"
    "  case upper|lower|sentence|words          case change of the whole input\n"
    "  write txt|rtf|dos                        the document of the input lines\n";

// What one command works with: its arguments, its input and how text crosses the boundary.
struct Context {
    std::vector<std::string> words; // arguments after the command name, already Windows-1251
    bool utf8 = false;
    std::string input;
    bool rawOutput = false; // the output is not Windows-1251 text (a CP866 document): never converted

    std::string FromBoundary(std::string_view s) const { return utf8 ? cp1251::FromUtf8(s) : std::string(s); }
    std::string ReadTextFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw UsageError("cannot read file '" + path + "'");
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw UsageError("cannot read file '" + path + "'");
        return FromBoundary(bytes);
    }
};

using Command = std::function<std::string(Context&)>;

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

std::vector<text::ReplacePair> ReadPairs(const Context& ctx, const std::string& path) {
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

std::vector<text::AbbrevRule> ReadRules(const Context& ctx, const std::string& path) {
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
    args.ExpectPositional(0, "orlamo-cli normalize [--shift H] [--clean]");
    const long shift = args.Integer("shift").value_or(0);
    if (shift < -100000 || shift > 100000) throw UsageError("--shift is out of range");
    return text::NormalizeTimes(ctx.input, static_cast<int>(shift), args.Flag("clean"), '.');
}

std::string CmdPattern(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(2, "orlamo-cli pattern FIND REPLACEMENT");
    std::string subject = std::move(ctx.input);
    text::ApplyPattern(subject, args.Positional()[0], args.Positional()[1]);
    return subject;
}

std::string CmdAutoReplace(Context& ctx) {
    Args args(ctx.words, {"pairs", "column"}, {});
    args.ExpectPositional(0, "orlamo-cli autoreplace --pairs FILE [--column N]");
    const auto pairs = ReadPairs(ctx, args.Required("pairs"));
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
    args.ExpectPositional(0, "orlamo-cli abbreviate --rules FILE [--pairs FILE]");
    const auto rules = ReadRules(ctx, args.Required("rules"));
    std::vector<text::ReplacePair> pairs;
    if (auto p = args.Value("pairs")) pairs = ReadPairs(ctx, *p);
    text::EditorTable table = InputTable(ctx);
    text::BuildAbbreviatedVariant(table, rules, pairs);
    return text::WriteTableTsv(table);
}

std::string CmdVariant(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli variant");
    return Lines(text::AbbreviatedVariantLines(InputTable(ctx)));
}

std::string CmdDedupe(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli dedupe");
    text::EditorTable table = InputTable(ctx);
    text::GroupDuplicates(table);
    return text::WriteTableTsv(table);
}

std::string CmdXml(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli xml");
    return Lines(text::XmlPacketLines(InputTable(ctx)));
}

std::string CmdCase(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, "orlamo-cli case upper|lower|sentence|words");
    static const std::map<std::string, text::CaseChange> kinds = {{"upper", text::CaseChange::kUpper},
                                                                  {"lower", text::CaseChange::kLower},
                                                                  {"sentence", text::CaseChange::kSentence},
                                                                  {"words", text::CaseChange::kWords}};
    auto it = kinds.find(args.Positional()[0]);
    if (it == kinds.end()) throw UsageError("unknown case change '" + args.Positional()[0] + "'");
    return text::ChangeCase(ctx.input, it->second);
}

std::string CmdWrite(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, "orlamo-cli write txt|rtf|dos");
    static const std::map<std::string, text::DocumentFormat> formats = {
        {"txt", text::DocumentFormat::Txt}, {"rtf", text::DocumentFormat::Rtf}, {"dos", text::DocumentFormat::Dos}};
    auto it = formats.find(args.Positional()[0]);
    if (it == formats.end()) throw UsageError("unknown document format '" + args.Positional()[0] + "'");
    ctx.rawOutput = it->second != text::DocumentFormat::Txt;
    return text::WriteDocument(it->second, text::SplitLines(ctx.input));
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {{"normalize", CmdNormalize},
                                                            {"pattern", CmdPattern},
                                                            {"autoreplace", CmdAutoReplace},
                                                            {"abbreviate", CmdAbbreviate},
                                                            {"variant", CmdVariant},
                                                            {"dedupe", CmdDedupe},
                                                            {"xml", CmdXml},
                                                            {"case", CmdCase},
                                                            {"write", CmdWrite}};
    return commands;
}

std::string ReadAll(std::FILE* f) {
    std::string data;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    if (std::ferror(f)) throw UsageError("cannot read standard input");
    return data;
}

void WriteAll(std::FILE* f, std::string_view data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
        throw std::runtime_error("cannot write standard output");
    }
    std::fflush(f);
}

} // namespace

int Run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string name = words[0];
    try {
        auto it = Commands().find(name);
        if (it == Commands().end()) throw UsageError("unknown command '" + name + "'");
        Context ctx;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--utf8")
                ctx.utf8 = true;
            else
                ctx.words.push_back(words[i]);
        }
        if (ctx.utf8) {
            for (auto& w : ctx.words)
                w = cp1251::FromUtf8(w);
        }
        ctx.input = ctx.FromBoundary(ReadAll(stdin));
        std::string out = it->second(ctx);
        WriteAll(stdout, ctx.utf8 && !ctx.rawOutput ? cp1251::ToUtf8(out) : out);
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}

} // namespace orlamo::cli
