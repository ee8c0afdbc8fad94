// Option parsing of orlamo-cli: valued options, flags, positional words and "--", after which every word is
// positional.
#include "cli/args.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using orlamo::cli::Args;
using orlamo::cli::UsageError;

namespace {

const std::set<std::string> kValued = {"pairs", "column"};
const std::set<std::string> kFlags = {"clean"};

} // namespace

TEST(CliArgs, SplitsOptionsFromPositionalWordsUpToTheDoubleDash) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> positional;
        std::map<std::string, std::string> values;
        bool clean;
    } cases[] = {
        {{"a", "--clean", "--pairs", "p", "b"}, {"a", "b"}, {{"pairs", "p"}}, true},
        // Single-dash words were never options: "-", "-x" and "-h" are words like any other.
        {{"--pairs", "-", "-x", "-h"}, {"-x", "-h"}, {{"pairs", "-"}}, false},
        {{"--", "--clean", "--pairs", "--utf8", "-h"}, {"--clean", "--pairs", "--utf8", "-h"}, {}, false},
        {{"--column", "3", "x", "--", "--column", "4"}, {"x", "--column", "4"}, {{"column", "3"}}, false},
        // Only the first "--" ends the options; a second one is a word.
        {{"a", "--", "--", "b"}, {"a", "--", "b"}, {}, false},
        {{"--clean", "--"}, {}, {}, true},
        {{"--"}, {}, {}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& w : c.words)
            shown += "[" + w + "]";
        SCOPED_TRACE(shown);
        const Args args(c.words, kValued, kFlags);
        EXPECT_EQ(args.Positional(), c.positional);
        for (const std::string& name : kValued) {
            const auto it = c.values.find(name);
            EXPECT_EQ(args.Value(name), it == c.values.end() ? std::nullopt : std::optional(it->second)) << name;
        }
        EXPECT_EQ(args.Flag("clean"), c.clean);
    }
}

TEST(CliArgs, RefusesUnknownOptionsAndMissingValuesBeforeTheDoubleDash) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--pairs"}, "option --pairs needs a value"},
        // "--" is never an option's value: it ends the options here as it does for --utf8 and --help.
        {{"--pairs", "--", "x"}, "option --pairs needs a value"},
        {{"--nope", "--", "x"}, "unknown option --nope"},
    };
    for (const auto& c : cases) {
        try {
            Args(c.words, kValued, kFlags);
            ADD_FAILURE() << c.message << ": no refusal";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
