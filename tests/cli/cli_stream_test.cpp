// orlamo-cli on inputs larger than its read and streaming buffers: the output must be the very bytes the core gives
// for the whole input at once, whether stdin is a pipe or a regular file.
#include "platform/cp1251.h"
#include "test_support.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"
#include "text/case_change.h"
#include "text/documents.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"
#include "text/tsv.h"
#include "text/xml_packet.h"

#include <gtest/gtest.h>

using namespace orlamo;
using orlamo::testing::RunProgram;

namespace {

std::filesystem::path Cli() {
    return orlamo::testing::BinDir() / "orlamo-cli";
}

// Runs orlamo-cli with stdin read from a regular file holding `input` (the program can size its buffer once).
orlamo::testing::RunResult RunOnFile(const std::vector<std::string>& args, const std::string& input) {
    orlamo::testing::TempDir dir;
    const auto file = dir / "input.txt";
    orlamo::testing::WriteFile(file, input);
    std::string command = "exec '" + Cli().string() + "'";
    for (const auto& a : args)
        command += " '" + a + "'";
    return RunProgram("/bin/sh", {"-c", command + " < '" + file.string() + "'"});
}

// About `bytes` of schedule-like text whose times fall on every offset against any buffer size: lines of varying
// length with CR LF, bare LF and lone CR ends, a time at the very start and end of lines, a NUL, dates, and one
// line far longer than a buffer with times inside it. The last line has no line end and ends in a time.
std::string MixedText(std::size_t bytes) {
    std::string s = "7:05 start\r\n";
    unsigned k = 0;
    while (s.size() < bytes) {
        ++k;
        s += std::to_string(k % 24) + (k % 3 ? ":" : ".") + std::to_string(10 + k % 50);
        s += std::string(k % 97, k % 2 ? 'x' : '\xE0');
        s += k % 5 == 0 ? " 25.12.15" : " 23:59:00";
        s += k % 7 == 0 ? std::string("\0", 1) : "";
        s += k % 11 == 0 ? "\r" : k % 13 == 0 ? "\n" : "\r\n";
        if (k == 500) { // one long line
            for (int t = 0; t < 30000; ++t)
                s += " 12:34 ab";
            s += "\r\n";
        }
    }
    return s + "tail 21:05";
}

} // namespace

TEST(CliLargeInput, NormalizeGivesTheWholeTextResultFromPipeAndFile) {
    const std::string input = MixedText(3u << 20);
    for (const int shift : {2, -30}) {
        const std::vector<std::string> args = {"normalize", "--shift", std::to_string(shift)};
        const std::string expected = text::NormalizeTimes(input, shift, false, '.');
        for (const bool fromFile : {false, true}) {
            const auto r = fromFile ? RunOnFile(args, input) : RunProgram(Cli(), args, input);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(r.out == expected) << "shift " << shift << (fromFile ? " from a file" : " from a pipe")
                                           << ": output of " << r.out.size() << " bytes, expected " << expected.size();
        }
    }
    // Clean-up and --utf8 take the whole input at once; the result is the same function of it.
    auto r = RunProgram(Cli(), {"normalize", "--clean", "--shift", "1"}, input);
    EXPECT_TRUE(r.out == text::NormalizeTimes(input, 1, true, '.'));
    r = RunProgram(Cli(), {"normalize", "--utf8"}, "07:30 Новости\r\n21.05.00");
    EXPECT_EQ(r.out, "7.30 Новости\r\n21.05.00");
}

// Streamed in pieces or read whole, the input is one subject.
TEST(CliLargeInput, PatternTakesTheWholeInputAsOneSubject) {
    const std::string input = MixedText(3u << 20);
    struct Case {
        std::string find, replacement;
    } cases[] = {
        {"00^p^~", "[^1]"},    // read whole: a match reaching over a line end, anywhere in the input
        {"ab^p^~", "Del"},     // read whole: the whole subject goes at the first match
        {"ab ^~", "^1"},       // read whole: a run "Del" would empty the output
        {"tail ^#", "^1"},     // streamed: the only match is at the very end, behind the last line end
        {"^#^#:^#", "^3^p^2"}, // streamed: matches everywhere, also in the long line, and line ends inserted
        {"x^~", "<^1>"},       // streamed: runs up to CR, LF and the end of the input
        {"^#:^", "x"},         // matches nowhere: the input as it is
    };
    for (const auto& c : cases) {
        std::string expected = input;
        text::ApplyPattern(expected, c.find, c.replacement);
        for (const bool fromFile : {false, true}) {
            const std::vector<std::string> args = {"pattern", c.find, c.replacement};
            const auto r = fromFile ? RunOnFile(args, input) : RunProgram(Cli(), args, input);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(r.out == expected) << c.find << (fromFile ? " from a file" : " from a pipe") << ": output of "
                                           << r.out.size() << " bytes, expected " << expected.size();
        }
    }
}

// Asked wrongly, pattern reads its input to the end first, as it always has: an unreadable one is what it reports.
TEST(CliLargeInput, PatternReadsItsInputBeforeRefusingItsArguments) {
    orlamo::testing::TempDir dir;
    const auto r =
        RunProgram("/bin/sh", {"-c", "exec '" + Cli().string() + "' pattern only-one < '" + dir.path().string() + "'"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot read standard input"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The text commands that write as they go give, piece by piece and row by row, the very bytes of their engine
// run on the whole input: pieces and batches cut anywhere, "Del" at a piece's edge, a pair reaching over line ends.
TEST(CliLargeInput, TextCommandsWrittenAsTheyGoGiveTheWholeInputsResult) {
    orlamo::testing::TempDir dir;
    const std::string input = MixedText(3u << 20);
    struct PairsCase {
        std::vector<text::ReplacePair> pairs;
    } pairsCases[] = {
        {{{"x^~", "Del"}, {"^#:^#", "<^1>"}, {"ab", "^p"}}}, // line by line, lines removed and added
        {{{"00^p", "-"}, {"xx", "y"}}},                      // a match reaching over a line end: read whole
    };
    for (const auto& c : pairsCases) {
        std::vector<text::PairRecord> records;
        for (const auto& p : c.pairs)
            records.push_back({p.find, p.replacement});
        orlamo::testing::WriteFile(dir / "pairs.tsv", text::WritePairsTsv(records));
        const auto r = RunOnFile({"autoreplace", "--pairs", (dir / "pairs.tsv").string()}, input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out == text::AutoReplaceText(input, c.pairs)) << c.pairs[0].find;
    }
    for (const auto change : {text::CaseChange::kSentence, text::CaseChange::kWords, text::CaseChange::kUpper}) {
        const char* name = change == text::CaseChange::kSentence ? "sentence"
                           : change == text::CaseChange::kWords  ? "words"
                                                                 : "upper";
        const auto r = RunOnFile({"case", name}, input);
        EXPECT_TRUE(r.out == text::ChangeCase(input, change)) << name;
    }

    // A table of more rows than a batch and more bytes than a block, with text XML must escape.
    std::string tsv;
    for (int i = 0; i < 12000; ++i)
        tsv += std::to_string(i) + "\t01.02.2024\t" + std::to_string(i % 24) + ".05\tTitle & <" + std::to_string(i) +
               "> \x98 x\t" + (i % 3 ? "Х/ф" : "") + "\t'" + std::string(i % 40, '\xE0') + "'\tChannel\n";
    tsv += "\t\t\t\t\t\t\n";
    const text::EditorTable table = text::ReadTableTsv(tsv);
    EXPECT_TRUE(RunOnFile({"xml"}, tsv).out == text::TxtDocument(text::XmlPacketLines(table)));
    EXPECT_TRUE(RunOnFile({"variant"}, tsv).out == text::TxtDocument(text::AbbreviatedVariantLines(table)));
    const std::vector<text::ReplacePair> pairs = {{"Title", "T"}, {"x", "Del"}, {"^#", "[^1]"}};
    std::vector<text::PairRecord> records;
    for (const auto& p : pairs)
        records.push_back({p.find, p.replacement});
    orlamo::testing::WriteFile(dir / "pairs.tsv", text::WritePairsTsv(records));
    for (const int column : {3, 5}) {
        text::EditorTable expected = table;
        text::AutoReplaceTable(expected, column, pairs);
        const auto r = RunOnFile(
            {"autoreplace", "--pairs", (dir / "pairs.tsv").string(), "--column", std::to_string(column)}, tsv);
        EXPECT_TRUE(r.out == text::WriteTableTsv(expected)) << "column " << column;
    }
}
