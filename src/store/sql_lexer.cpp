// The engine's lexical rules over byte strings.
#include "store/sql_lexer.h"

#include <cstring>

namespace orlamo::store {

namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes the engine takes into a name (and { }, which it reads as name bytes too).
bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '$' || c == '{' ||
           c == '}';
}

// Position just past the quoted run that starts at `i` (the quote doubles as its own escape); the end of the text
// when it never closes.
std::size_t SkipQuoted(std::string_view s, std::size_t i) {
    const char q = s[i];
    const char* const data = s.data();
    for (++i; i < s.size();) {
        const void* at = std::memchr(data + i, q, s.size() - i);
        if (!at) return s.size();
        i = static_cast<std::size_t>(static_cast<const char*>(at) - data);
        if (i + 1 < s.size() && s[i + 1] == q) {
            i += 2;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// The end of the alternative string literal q'<c>...<c>' (( [ { < close with ) ] } >) that starts at `i`, or npos
// when none does: the engine reads an unclosed one as the name Q and an ordinary string.
std::size_t AlternativeStringEnd(std::string_view s, std::size_t i) {
    if (i + 2 >= s.size() || (s[i] != 'q' && s[i] != 'Q') || s[i + 1] != '\'') return std::string_view::npos;
    char close = s[i + 2];
    if (close == '(') close = ')';
    if (close == '[') close = ']';
    if (close == '{') close = '}';
    if (close == '<') close = '>';
    for (std::size_t k = i + 3; k + 1 < s.size(); ++k) {
        if (s[k] == close && s[k + 1] == '\'') return k + 2;
    }
    return std::string_view::npos;
}

// A number as the engine ends it: 0x and hex digits, or digits and '.', then an exponent e[+-]digits.
std::size_t NumberEnd(std::string_view s, std::size_t i) {
    if (s[i] == '0' && i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        IsHexDigit(static_cast<unsigned char>(s[i + 2]))) {
        i += 2;
        while (i < s.size() && IsHexDigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i;
    }
    while (i < s.size() && (IsDigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
        ++i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigit(static_cast<unsigned char>(s[k]))) {
            while (k < s.size() && IsDigit(static_cast<unsigned char>(s[k])))
                ++k;
            i = k;
        }
    }
    return i;
}

} // namespace

std::size_t SkipSqlComment(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) return i;
    if (s[i] == '/' && s[i + 1] == '*') {
        const std::size_t end = s.find("*/", i + 2);
        return end == std::string_view::npos ? s.size() : end + 2;
    }
    if (s[i] == '-' && s[i + 1] == '-') {
        for (std::size_t k = i + 2; k < s.size(); ++k)
            if (s[k] == '\n' || s[k] == '\r') return k;
        return s.size();
    }
    return i;
}

std::size_t SkipSqlFiller(std::string_view s, std::size_t i) {
    for (;;) {
        while (i < s.size() && IsSqlBlank(static_cast<unsigned char>(s[i])))
            ++i;
        const std::size_t past = SkipSqlComment(s, i);
        if (past == i) return i;
        i = past;
    }
}

SqlToken ReadSqlToken(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    SqlToken t;
    t.begin = static_cast<std::uint32_t>(i);
    std::size_t end;
    if (const std::size_t alt = AlternativeStringEnd(s, i); alt != std::string_view::npos) {
        t.kind = SqlToken::Kind::String;
        end = alt;
    } else if (c == '\'') {
        t.kind = SqlToken::Kind::String;
        end = SkipQuoted(s, i);
    } else if (c == '"') {
        t.kind = SqlToken::Kind::QuotedName;
        end = SkipQuoted(s, i);
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
        t.kind = SqlToken::Kind::Number;
        end = NumberEnd(s, i);
    } else if (IsWordByte(c)) {
        t.kind = SqlToken::Kind::Word;
        end = i + 1;
        while (end < s.size() && IsWordByte(static_cast<unsigned char>(s[end])))
            ++end;
    } else {
        t.kind = SqlToken::Kind::Other;
        end = i + 1;
    }
    t.end = static_cast<std::uint32_t>(end);
    return t;
}

std::vector<SqlToken> SqlTokens(std::string_view s) {
    std::vector<SqlToken> out;
    for (std::size_t i = SkipSqlFiller(s, 0); i < s.size(); i = SkipSqlFiller(s, out.back().end))
        out.push_back(ReadSqlToken(s, i));
    return out;
}

bool IsSqlWord(std::string_view text, const SqlToken& t, std::string_view upper) {
    if (t.kind != SqlToken::Kind::Word || t.end - t.begin != upper.size()) return false;
    for (std::size_t k = 0; k < upper.size(); ++k) {
        char c = text[t.begin + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[k]) return false;
    }
    return true;
}

std::string SqlName(std::string_view text, const SqlToken& t) {
    std::string out;
    if (t.kind == SqlToken::Kind::Word) {
        out = std::string(t.In(text));
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    } else if (t.kind == SqlToken::Kind::QuotedName) {
        if (!UnquoteSql(t.In(text), out)) out = std::string(t.In(text).substr(1));
    }
    return out;
}

bool UnquoteSql(std::string_view quoted, std::string& out) {
    out.clear();
    if (quoted.size() < 2 || quoted.back() != quoted.front()) return false;
    const char q = quoted.front();
    const std::string_view inside = quoted.substr(1, quoted.size() - 2);
    out.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size();) {
        const std::size_t at = inside.find(q, i);
        if (at == std::string_view::npos) {
            out.append(inside.substr(i));
            break;
        }
        if (at + 1 >= inside.size() || inside[at + 1] != q) return false; // a lone quote inside: it closed before
        out.append(inside.substr(i, at + 1 - i));                         // a doubled quote stands for one
        i = at + 2;
    }
    return true;
}

} // namespace orlamo::store
