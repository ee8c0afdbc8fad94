// Case changes of the editor: the full code-page mapping of lower/upper, and the byte walk of sentence case and
// word capitals with its pending-start flag.
#include "text/case_change.h"

#include <gtest/gtest.h>

using orlamo::text::CaseChange;
using orlamo::text::ChangeCase;

TEST(CaseChange, LowerAndUpperMapEveryLetterOfTheCodePage) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"\xA8\xCB\xCA\xC8 \xB8\xE6", "\xB8\xEB\xEA\xE8 \xB8\xE6", "\xA8\xCB\xCA\xC8 \xA8\xC6"}, // "ЁЛКИ ёж"
        {"CNN news 24", "cnn news 24", "CNN NEWS 24"},
        {"\xB9 7.30 \xAB\xBB\r\n", "\xB9 7.30 \xAB\xBB\r\n", "\xB9 7.30 \xAB\xBB\r\n"}, // "№", guillemets stay
        {"\xB2\xB3\xA5\xB4", "\xB3\xB3\xB4\xB4", "\xB2\xB2\xA5\xA5"},                   // І і Ґ ґ
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeCase(c.text, CaseChange::kLower), c.lower) << c.text;
        EXPECT_EQ(ChangeCase(c.text, CaseChange::kUpper), c.upper) << c.text;
    }
}

TEST(CaseChange, SentenceCaseAndWordCapitals) {
    struct Case {
        const char* text;
        const char* sentence;
        const char* words;
    } cases[] = {
        // "ПРЕМЬЕРА. Новый фильм": capitals before capitals are lowered, a capitalised word keeps its capital.
        {"\xCF\xD0\xC5\xCC\xDC\xC5\xD0\xC0. \xCD\xEE\xE2\xFB\xE9 \xF4\xE8\xEB\xFC\xEC",
         "\xCF\xF0\xE5\xEC\xFC\xE5\xF0\xE0. \xCD\xEE\xE2\xFB\xE9 \xF4\xE8\xEB\xFC\xEC",
         "\xCF\xF0\xE5\xEC\xFC\xE5\xF0\xE0. \xCD\xEE\xE2\xFB\xE9 \xD4\xE8\xEB\xFC\xEC"},
        // "фильм «москва слезам не верит»": the guillemet does not take the flag set by the space before it.
        {"\xF4\xE8\xEB\xFC\xEC \xAB\xEC\xEE\xF1\xEA\xE2\xE0 \xF1\xEB\xE5\xE7\xE0\xEC \xED\xE5 \xE2\xE5\xF0\xE8\xF2\xBB",
         "\xD4\xE8\xEB\xFC\xEC \xAB\xEC\xEE\xF1\xEA\xE2\xE0 \xF1\xEB\xE5\xE7\xE0\xEC \xED\xE5 \xE2\xE5\xF0\xE8\xF2\xBB",
         "\xD4\xE8\xEB\xFC\xEC \xAB\xCC\xEE\xF1\xEA\xE2\xE0 \xD1\xEB\xE5\xE7\xE0\xEC \xCD\xE5 "
         "\xC2\xE5\xF0\xE8\xF2\xBB"},
        // "ЁЛКИ": Ё is no letter for the walk, so the flag waits for Л.
        {"\xA8\xCB\xCA\xC8", "\xA8\xCB\xEA\xE8", "\xA8\xCB\xEA\xE8"},
        // "да! нет" and a line break: neither '!' nor CR LF starts a sentence or a word.
        {"\xE4\xE0! \xED\xE5\xF2", "\xC4\xE0! \xED\xE5\xF2", "\xC4\xE0! \xCD\xE5\xF2"},
        {"\xE4\xE0\r\n\xED\xE5\xF2", "\xC4\xE0\r\n\xED\xE5\xF2", "\xC4\xE0\r\n\xED\xE5\xF2"},
        // A digit first: the flag set at the first byte waits for the first letter ("1 канал").
        {"1 \xEA\xE0\xED\xE0\xEB", "1 \xCA\xE0\xED\xE0\xEB", "1 \xCA\xE0\xED\xE0\xEB"},
        // Latin the same way; "McDonald" keeps its inner capital, "CNN" is lowered.
        {"hello. WORLD of CNN", "Hello. World of cnn", "Hello. World Of Cnn"},
        {"McDonald", "McDonald", "McDonald"},
        // A capital before a small letter of the other alphabet is lowered ("xАa" with a Cyrillic А).
        {"x\xC0"
         "a",
         "X\xE0"
         "a",
         "X\xE0"
         "a"},
        // Several dots or spaces in a row set the same flag once.
        {"a..b  c", "A..B  c", "A..B  C"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeCase(c.text, CaseChange::kSentence), c.sentence) << c.text;
        EXPECT_EQ(ChangeCase(c.text, CaseChange::kWords), c.words) << c.text;
    }
}
