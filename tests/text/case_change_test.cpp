// Case changes of the editor: the full code-page mapping of lower/upper, and the byte walk of sentence case and
// word capitals with its pending-start flag.
#include "platform/w1251_literal.h"
#include "text/case_change.h"

#include <gtest/gtest.h>

using orlamo::text::CaseChange;
using orlamo::text::ChangeCase;
using namespace orlamo::cp1251::literals;

TEST(CaseChange, LowerAndUpperMapEveryLetterOfTheCodePage) {
    struct Case {
        std::string_view text;
        std::string_view lower;
        std::string_view upper;
    } cases[] = {
        {"ЁЛКИ ёж"_w1251, "ёлки ёж"_w1251, "ЁЛКИ ЁЖ"_w1251},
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
        std::string_view text;
        std::string_view sentence;
        std::string_view words;
    } cases[] = {
        // Capitals before capitals are lowered, a capitalised word keeps its capital.
        {"ПРЕМЬЕРА. Новый фильм"_w1251, "Премьера. Новый фильм"_w1251, "Премьера. Новый Фильм"_w1251},
        // The guillemet does not take the flag set by the space before it.
        {"фильм «москва слезам не верит»"_w1251, "Фильм «москва слезам не верит»"_w1251,
         "Фильм «Москва Слезам Не Верит»"_w1251},
        // Ё is no letter for the walk, so the flag waits for Л.
        {"ЁЛКИ"_w1251, "ЁЛки"_w1251, "ЁЛки"_w1251},
        // Neither '!' nor a line break (CR LF) starts a sentence or a word.
        {"да! нет"_w1251, "Да! нет"_w1251, "Да! Нет"_w1251},
        {"да\r\nнет"_w1251, "Да\r\nнет"_w1251, "Да\r\nнет"_w1251},
        // A digit first: the flag set at the first byte waits for the first letter.
        {"1 канал"_w1251, "1 Канал"_w1251, "1 Канал"_w1251},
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
