// The four case changes of the editor's selection on Windows-1251 bytes: lower, upper, sentence case and
// capitals at the start of every word.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::text {

enum class CaseChange {
    kSentence, // "Как в предложениях."
    kLower,    // "все строчные"
    kUpper,    // "ВСЕ ПРОПИСНЫЕ"
    kWords,    // "Все Слова С Заглавных"
};

// kLower/kUpper map every letter of the code page (Ё/ё included). kSentence capitalises the first Russian or
// Latin letter of the text and the first one after every '.', kWords also after every space; elsewhere a capital
// is lowered unless the next byte is a small letter of its alphabet. These two leave Ё/ё and all other bytes alone.
std::string ChangeCase(std::string_view text, CaseChange change);
// The same on `text` itself (each byte's new value depends only on it, the flag and the byte behind it).
void ChangeCaseInPlace(std::string& text, CaseChange change);

} // namespace orlamo::text
