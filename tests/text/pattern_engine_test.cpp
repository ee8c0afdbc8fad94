// The caret pattern engine: element classes, captures, replacement expansion, keywords, the two "Del" effects,
// and a differential check against a plain transcription of the algorithm.
#include "platform/w1251_literal.h"
#include "text/pattern_engine.h"

#include "in_pieces.h"
#include "pattern_reference.h"

#include <gtest/gtest.h>

#include <random>

using orlamo::text::ApplyPattern;
using orlamo::text::DelEffect;
using orlamo::text::PatternPair;
using namespace orlamo::cp1251::literals;

namespace {

// The pair of the usual film abbreviation and texts around it; named first, as clang 14 fails on a std::string made
// straight from a _w1251 literal in an initialiser.
constexpr std::string_view kFilmFindText = "Х/ф ^~"_w1251;
constexpr std::string_view kFilmReplText = "Фильм ^1"_w1251;
constexpr std::string_view kFilmText = "Х/ф "_w1251;
constexpr std::string_view kFilmLongText = "Фильм "_w1251;
constexpr std::string_view kTitanicText = "Титаник"_w1251;
constexpr std::string_view kFurtherText = "Далее"_w1251;
const std::string kFilmFind(kFilmFindText);
const std::string kFilmRepl(kFilmReplText);
const std::string kFilm(kFilmText);
const std::string kFilmLong(kFilmLongText);
const std::string kTitanic(kTitanicText);
const std::string kFurther(kFurtherText);

struct Case {
    const char* name;
    std::string subject;
    std::string find;
    std::string replacement;
    std::string expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string s = c.subject;
        ApplyPattern(s, c.find, c.replacement);
        EXPECT_EQ(s, c.expected) << c.name;
        std::string r = c.subject;
        orlamo::testref::ReferenceApply(r, c.find, c.replacement, false);
        EXPECT_EQ(r, c.expected) << c.name << " (reference)";
    }
}

} // namespace

TEST(PatternEngine, ScanOrderAndLiterals) {
    RunCases({
        {"scan resumes behind the replacement", "aaaa", "aa", "a", "aa"},
        {"empty replacement resumes at the match start", "aabb", "ab", "", "ab"},
        {"replacement text is not matched again", "ab", "a", "aa", "aab"},
        {"literal case matters", std::string("Новости"_w1251), std::string("новости"_w1251), "X",
         std::string("Новости"_w1251)},
        {"empty find", "abc", "", "X", "abc"},
        {"empty subject", "", "a", "X", ""},
        {"find longer than subject", "ab", "abc", "X", "ab"},
        {"match at the very end", "xab", "ab", "Y", "xY"},
    });
}

TEST(PatternEngine, ElementClasses) {
    RunCases({
        {"^S is А..Я without Ё", std::string("ЁАЯёа"_w1251), "^S", "_", std::string("Ё__ёа"_w1251)},
        {"^s is а..я without ё", std::string("ёаяЁА"_w1251), "^s", "_", std::string("ё__ЁА"_w1251)},
        {"^* is every byte above 32", std::string(" \t\r\n!\x98\xFF\x01", 8), "^*", "_",
         std::string(" \t\r\n___\x01", 8)},
        {"^# digits only", "a1b23/:", "^#", "<^1>", "a<1>b<2><3>/:"},
        {"^t one TAB", "a\tb\t\tc", "^t", ";", "a;b;;c"},
        {"^p is one CR or one LF", "a\r\nb\nc\rd", "^p", "|", "a||b|c|d"},
        {"two ^p take a CR LF line end", "a\r\nb", "^p^p", "|", "a|b"},
        {"^p does not match other control bytes", "a\tb", "^p", "|", "a\tb"},
    });
}

TEST(PatternEngine, RunToLineEnd) {
    RunCases({
        {"cell without line end", kFilm + kTitanic, kFilmFind, kFilmRepl, kFilmLong + kTitanic},
        {"line end and the next line stay", kFilm + kTitanic + "\r\n" + kFurther, kFilmFind, kFilmRepl,
         kFilmLong + kTitanic + "\r\n" + kFurther},
        {"each match keeps only its own run", kFilm + "A\r\n" + kFilm + "BB\r\n", kFilmFind, kFilmRepl,
         kFilmLong + "A\r\n" + kFilmLong + "BB\r\n"},
        {"empty run at the end", std::string("ab Х/ф"_w1251), std::string("Х/ф^~"_w1251), "X", "ab X"},
        {"empty run before CR", std::string("Х/ф\r\nq"_w1251), std::string("Х/ф^~"_w1251), "X[^1]", "X[]\r\nq"},
        {"run stops at a lone LF", "ab\ncd", "a^~", "[^1]", "[b]\ncd"},
        {"run then line end then run", "k1\r\nk2", "k^~^p^p^~", "^1+^2", "1+k2"},
    });
}

TEST(PatternEngine, ReplacementExpansion) {
    RunCases({
        {"^p inserts a lone LF", "a,b", ",", "^p", "a\nb"},
        {"^t inserts a TAB", "a,b", ",", "^t", "a\tb"},
        {"slot 0 and unfilled slots are empty", "5", "^#", "[^0^2^9]", "[]"},
        {"slots follow element order",
         "\xC0\xE0"
         "1",
         "^S^s^#", "^3^2^1", "1\xE0\xC0"},
        {"^p and ^t do not take slots", "\xC0\t\r7", "^S^t^p^#", "^1^2",
         "\xC0"
         "7"},
        {"caret at the end stays", "a", "a", "b^", "b^"},
        {"caret before another character stays", "a", "a", "^x^^^S", "^x^^^S"},
        {"caret caret digit", "7", "^#", "^^1", "^7"},
        {"captures beyond nine still match", "01234567890", "^#^#^#^#^#^#^#^#^#^#^#", "^9^1", "80"},
        {"the tenth capture is required", "0123456789", "^#^#^#^#^#^#^#^#^#^#^#", "X", "0123456789"},
    });
}

TEST(PatternEngine, FindTextsThatMatchNowhere) {
    for (const char* find : {"a^x", "^^", "a^", "^", "^~^q", "^P", "^1"}) {
        std::string s = "a^x^^^ aaa \r\n";
        ApplyPattern(s, find, "Del");
        EXPECT_EQ(s, "a^x^^^ aaa \r\n") << find;
        EXPECT_FALSE(PatternPair(find, "X").CanMatch()) << find;
    }
    EXPECT_TRUE(PatternPair("^*^S^s^#^p^t^~", "").CanMatch());
}

TEST(PatternEngine, KeywordsAreJudgedAfterExpansionPerMatch) {
    const std::string longText = std::string(1000, 'x') + "q" + std::string(1000, 'y');
    RunCases({
        {"Del empties the whole subject", longText, "q", "Del", ""},
        {"Del produced by captures", "a(D)b", "(^*)", "^1el", ""},
        {"lower-case del is text", "a", "a", "del", "del"},
        {"upper-case NO is text", "a", "a", "NO", "NO"},
        {"Del with more text is text", "a", "a", "Del.", "Del."},
        {"No leaves the match", "aaa", "a", "No", "aaa"},
        // "oN" swaps to "No" and stays; the scan moves one on from the match start, so "Na" is the next match.
        {"No moves one character on", "oNab", "^*^*", "^2^1", "oaNb"},
        // Only the second match expands to "Del".
        {"Del fires on a later match", "ab Dl", "^*^*", "^1e^2", ""},
    });
}

TEST(PatternEngine, DelRemovesOnlyTheLinesOfTheMatchInTextMode) {
    struct LineCase {
        const char* name;
        std::string subject;
        std::string find;
        std::string expected;
    } cases[] = {
        {"one line of three", "a\r\nreklama 1\r\nb\r\n", "reklama", "a\r\nb\r\n"},
        {"every matching line", "reklama\r\nx\r\nreklama 2\r\ny\r\n", "reklama", "x\r\ny\r\n"},
        {"last line without line end", "a\r\nb reklama", "reklama", "a\r\n"},
        {"match across a line end takes both lines", "a\r\nb end\r\nnext c\r\nd\r\n", "end^p^pnext", "a\r\nd\r\n"},
        {"match starting at the LF of a CR LF", "ab\r\ncd\r\nef\r\n", "^pc", "ef\r\n"},
        {"match ending at the CR of a CR LF", "ab\r\ncd\r\nef\r\n", "d^p", "ab\r\nef\r\n"},
        {"lone LF line ends", "a\nx\nb", "x", "a\nb"},
        {"no match keeps the text", "a\r\nb\r\n", "zz", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        std::string s = c.subject;
        const bool fired = ApplyPattern(s, c.find, "Del", DelEffect::RemoveLines);
        EXPECT_EQ(s, c.expected) << c.name;
        EXPECT_EQ(fired, c.subject != c.expected) << c.name;
        std::string r = c.subject;
        orlamo::testref::ReferenceApply(r, c.find, "Del", true);
        EXPECT_EQ(r, c.expected) << c.name << " (reference)";
    }
    // Lines made by an earlier replacement of the same call count as lines.
    std::string s = "a,kill,b\r\n";
    PatternPair(",", "^p").Apply(s);
    ApplyPattern(s, "kill", "Del", DelEffect::RemoveLines);
    EXPECT_EQ(s, "a\nb\r\n");
}

TEST(PatternEngine, ReplacementCutBehindFirstSequence) {
    const std::string x300(300, 'x');
    const std::string a300(300, 'a');
    RunCases({
        {"written text behind the first sequence keeps 255", "q", "q", "^p" + x300, "\n" + std::string(255, 'x')},
        {"text before the first sequence is not cut", "q", "q", a300 + "^t" + x300,
         a300 + "\t" + std::string(255, 'x')},
        {"no sequence, no cut", "q", "q", a300 + "^x" + x300, a300 + "^x" + x300},
        {"a sequence split by the cut leaves a lone caret", "7", "^#", "^t" + std::string(254, 'x') + "^1",
         "\t" + std::string(254, 'x') + "^"},
        {"sequences inside the kept part expand", "7", "^#", "^t^1" + x300, "\t7" + std::string(253, 'x')},
        {"a long slot content is not cut", std::string(400, 'k'), "^~", "^1", std::string(400, 'k')},
    });
}

// Former bugs: the algorithm as first written never ended on these inputs.
TEST(PatternEngine, FormerBugZeroLengthMatchIsIgnored) {
    RunCases({
        {"run alone at line ends", "ab\r\n\r\ncd", "^~", "X", "X\r\n\r\nX"},
        {"two runs alone", "ab\r\ncd", "^~^~", "[^1|^2]", "[ab|]\r\n[cd|]"},
        {"empty replacement at line ends", "ab\r\n", "^~", "", "\r\n"},
        {"Del at an empty line is ignored", "\r\n\r\n", "^~", "Del", "\r\n\r\n"},
        {"run alone turns a cell into the replacement", kTitanic, "^~", "Z", "Z"},
    });
}

TEST(PatternEngine, FormerBugSlotContentIsNotExpandedAgain) {
    RunCases({
        {"slot holding ^p stays literal", "a^pb", "^~", "[^1]", "[a^pb]"},
        {"slot holding ^1 stays literal", "^1^1", "^~", "^1", "^1^1"},
        {"character after an empty slot is read", "7", "^#", "^2^1", "7"},
        {"character after an empty slot is read, LF", "7", "^#", "^5^p", "\n"},
    });
}

// A large subject in one call against the result built line by line.
TEST(PatternEngine, LargeSubjectMatchesLineByLineResult) {
    std::string subject, expected;
    std::mt19937 rng(7);
    for (int i = 0; i < 50000; ++i) {
        const std::string title(1 + rng() % 30, static_cast<char>('a' + rng() % 26));
        const std::string time = std::to_string(rng() % 24) + "." + std::to_string(10 + rng() % 50) + " ";
        if (rng() % 3 == 0) {
            subject += time + kFilm + title + "\r\n";
            expected += time + kFilmLong + title + "\r\n";
        } else {
            subject += time + title + "\r\n";
            expected += time + title + "\r\n";
        }
    }
    ApplyPattern(subject, kFilmFind, kFilmRepl);
    EXPECT_EQ(subject, expected);

    // A literal start whose first byte is everywhere: many false starts before and between the real matches.
    std::string crowded, crowdedExpected;
    for (int i = 0; i < 20000; ++i) {
        crowded += i % 997 == 5 ? "X/!" : "X/ ";
        crowdedExpected += i % 997 == 5 ? "#" : "X/ ";
    }
    ApplyPattern(crowded, "X/!", "#");
    EXPECT_EQ(crowded, crowdedExpected);
}

// Which pairs orlamo-cli may apply piece by piece: matches that stay within a line, and no "Del" for any capture.
TEST(PatternEngine, TellsWhetherMatchesStayWithinLinesAndWhetherDelMayFire) {
    struct Case {
        const char* find;
        const char* replacement;
        bool withinLines;
        bool mayDel;
    } cases[] = {
        {"Del", "x", true, false},      {"x", "Del", true, true},         {"x", "Dex", true, false},
        {"x", "De^pl", true, false},    {"^*", "^1el", true, true},       // ^* captures any byte above 32, 'D' too
        {"^S", "^1el", true, false},                                      // a capital letter is Cyrillic, never 'D'
        {"^#", "^1el", true, false},    {"^~", "^1", true, true},         // a run can be "Del" itself
        {"^~^~", "D^1^2l", true, true},                                   // or any part of it
        {"a^~", "^0Del", true, true},                                     // slot 0 is empty
        {"a", "^7Del", true, true},                                       // so is a slot no element fills
        {"a^#", "D^1l", true, false},   {"^*^*^*", "^1^2^3", true, true}, // three single bytes
        {"^*^*", "^1^2", true, false},                                    // two bytes are too few
        {"a^pb", "x", false, false},    {"a\r", "x", false, false},       {"\n", "Del", false, true},
        {"^t^~", "^1", true, true},     {"^x", "Del", true, false}, // matches nowhere
        {"", "Del", true, false},
    };
    for (const Case& c : cases) {
        const PatternPair pair(c.find, c.replacement);
        EXPECT_EQ(pair.MatchesWithinLines(), c.withinLines) << c.find << " -> " << c.replacement;
        EXPECT_EQ(pair.MayExpandToDel(), c.mayDel) << c.find << " -> " << c.replacement;
    }
}

// orlamo-cli streams a pair that stays within lines and never gives "Del": piece by piece, at any piece size, it must
// give the whole subject's bytes. The cases put matches on piece edges, before and after CR, LF and CR LF, at the
// very end of a text without a final line end, and in lines longer than a piece. The pairs that take the whole
// input are shown to need it.
TEST(PatternEngine, StreamedPiecesGiveTheWholeSubjectResult) {
    const std::string longLine = "12 " + std::string(200, 'y') + kFilm + kTitanic + std::string(150, 'z');
    const std::vector<std::string> subjects = {
        "",
        "a",
        "ab\nab\r\nab",
        "ab\rab\rab\r",
        "\r\n\r\n\n\r",
        "No\nDel\r\nNo",
        kFilm + kTitanic + "\r\n" + kFilm + "\r\n" + kFilm,
        "7.30 " + kFilm + kTitanic + "\r\n" + longLine + "\r\n\r\n" + longLine,
        "a\tb\ta\tb\n\ta\t",
    };
    struct Pair {
        std::string find, replacement;
        bool streams;
    } pairs[] = {
        {"ab", "[^0]", true},
        {"b", "", true},
        {"^~", "<^1>", true}, // a run ends at the piece's own line end, never at the piece end
        {"a^~", "^1-^1", true},
        {"^*^*", "^2^1", true},
        {"^#^#", "^p^t", true}, // a replacement may insert line ends
        {"^*", "No", true},
        {"^*^*", "^1o", true}, // "No" for some captures
        {kFilmFind, kFilmRepl, true},
        {"^tb", "^t", true},
        {"^y", "x", true},     // matches nowhere: the input as it is
        {"b^pa", "+", false},  // reaches over a line end
        {"b\r\n", "|", false}, // a CR LF pair may be cut in two
        {"^~", "^1", false},   // a line "Del" empties the whole output
    };
    for (const Pair& p : pairs) {
        const PatternPair pair(p.find, p.replacement);
        ASSERT_EQ(pair.MatchesWithinLines() && !pair.MayExpandToDel(), p.streams) << p.find;
        bool differs = false;
        for (const std::string& subject : subjects) {
            std::string whole = subject;
            pair.Apply(whole);
            for (const std::size_t piece : {1u, 2u, 3u, 5u, 64u, 4096u}) {
                for (const std::size_t readLimit : {1u, 3u, 1024u}) {
                    const std::string pieces = orlamo::testref::PatternInPieces(pair, subject, piece, readLimit);
                    if (p.streams) {
                        EXPECT_EQ(pieces, whole) << "find [" << p.find << "] subject [" << subject << "] piece "
                                                 << piece << " reads of " << readLimit;
                    }
                    differs = differs || pieces != whole;
                }
            }
        }
        if (!p.streams) {
            EXPECT_TRUE(differs) << p.find << ": piece by piece would give the same bytes";
        }
    }
}

// Random small cases against the plain transcription, both meanings of "Del".
TEST(PatternEngine, AgreesWithReferenceOnRandomCases) {
    // Small alphabets, so that keywords, captures and line ends meet often.
    const std::vector<std::string> subjectPieces = {"a",  "a", "N",  "o",    "D",    "e",    "l", "\r\n", "\r\n", "\n",
                                                    "\r", " ", "\t", "\xC0", "\xE0", "\xA8", "1", "^",    "p"};
    const std::vector<std::string> findPieces = {"a",  "N",  "o",  "l",  "\r", "^*", "^*", "^~", "^~",
                                                 "^p", "^p", "^#", "^S", "^s", "^t", "^x", "^"};
    const std::vector<std::string> replPieces = {"^1", "^1", "^2", "^3", "^0", "^p",  "^t", "N",  "o",
                                                 "D",  "el", "e",  "l",  "No", "Del", "^",  "^^", "a"};
    std::mt19937 rng(20240611);
    auto build = [&](const std::vector<std::string>& pieces, int maxCount) {
        std::string s;
        const int count = static_cast<int>(rng() % static_cast<unsigned>(maxCount + 1));
        for (int i = 0; i < count; ++i)
            s += pieces[rng() % pieces.size()];
        return s;
    };
    for (int iter = 0; iter < 40000; ++iter) {
        const std::string subject = build(subjectPieces, 24);
        const std::string find = build(findPieces, 4);
        const std::string repl = build(replPieces, 4);
        for (const bool lines : {false, true}) {
            std::string got = subject, want = subject;
            const bool firedGot =
                PatternPair(find, repl).Apply(got, lines ? DelEffect::RemoveLines : DelEffect::EmptySubject);
            const bool firedWant = orlamo::testref::ReferenceApply(want, find, repl, lines);
            ASSERT_EQ(got, want) << "subject [" << subject << "] find [" << find << "] repl [" << repl << "] lines "
                                 << lines;
            ASSERT_EQ(firedGot, firedWant);
        }
    }
}
