// Case changes: lower and upper through the code page's letter tables, sentence case and word capitals by one
// byte walk with a pending-start flag.
#include "text/case_change.h"

#include "platform/cp1251.h"

namespace orlamo::text {

namespace {

// The walk of sentence case and word capitals. The flag marks a pending start: set at the first byte and after
// every '.' (for word capitals after every space too), taken by the next Russian or Latin letter. Bytes that are
// neither (digits, punctuation, line breaks, Ё/ё) leave the flag as it is. The next byte is read before it is
// changed; the end of the text reads as 0.
void CapitaliseStarts(std::string& out, bool atSpaces) {
    bool start = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        const auto next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
        if (c == '.' || (atSpaces && c == ' ')) {
            start = true;
            continue;
        }
        if (i == 0) start = true;
        unsigned char r = c;
        if (cp1251::IsRussianCapital(c)) {
            if (start)
                start = false;
            else if (!cp1251::IsRussianSmall(next))
                r = c + 0x20;
        } else if (cp1251::IsRussianSmall(c)) {
            if (start) {
                start = false;
                r = c - 0x20;
            }
        } else if (cp1251::IsLatinCapital(c)) {
            if (start)
                start = false;
            else if (!cp1251::IsLatinSmall(next))
                r = c + 0x20;
        } else if (cp1251::IsLatinSmall(c)) {
            if (start) {
                start = false;
                r = c - 0x20;
            }
        }
        out[i] = static_cast<char>(r);
    }
}

} // namespace

std::string ChangeCase(std::string_view text, CaseChange change) {
    if (change == CaseChange::kLower) return cp1251::Lower(text);
    if (change == CaseChange::kUpper) return cp1251::Upper(text);
    std::string out(text);
    ChangeCaseInPlace(out, change);
    return out;
}

void ChangeCaseInPlace(std::string& text, CaseChange change) {
    switch (change) {
    case CaseChange::kLower:
        for (char& c : text)
            c = static_cast<char>(cp1251::ToLower(static_cast<unsigned char>(c)));
        return;
    case CaseChange::kUpper:
        for (char& c : text)
            c = static_cast<char>(cp1251::ToUpper(static_cast<unsigned char>(c)));
        return;
    case CaseChange::kSentence:
        CapitaliseStarts(text, false);
        return;
    case CaseChange::kWords:
        CapitaliseStarts(text, true);
        return;
    }
}

} // namespace orlamo::text
