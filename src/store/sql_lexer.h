// SQL text read as the database engine reads it: its blanks, its comments (-- up to a CR or an LF, /* to the
// first */), its string literals ('...' with '' inside, and q'<c>...<c>'), its quoted names ("..." with "" inside),
// its numbers and its words. The script splitter, the server-script policy and the script runner all read a
// script through this one lexer, so none of them can see a statement otherwise than the engine runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::store {

struct SqlToken {
    enum class Kind : std::uint8_t {
        Word,       // a run of letters, digits, _ $ { } (keywords and names: the engine's name bytes; it starts no
                    // name with $ or a digit)
        QuotedName, // "..." (quotes included in the token)
        Number,     // digits with '.' and an exponent, as the engine ends a number
        String,     // '...' or q'<c>...<c>' (quotes included); one that never closes runs to the end of the text
        Other,      // one byte of anything else: punctuation, control bytes, bytes 80-FF
    };
    Kind kind = Kind::Other;
    std::uint32_t begin = 0; // offsets in the text the token was read from
    std::uint32_t end = 0;

    std::string_view In(std::string_view text) const { return text.substr(begin, end - begin); }
    friend bool operator==(const SqlToken&, const SqlToken&) = default;
};

// The engine's blanks: space, tab, LF and CR. Any other control byte (a form feed, a zero byte) is a token of
// its own.
inline bool IsSqlBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Position just past the comment that starts at `i`, or `i` when none starts there. A -- comment ends before the
// first CR or LF (the engine's line end), a /* comment just past the first */ (or at the end of the text).
std::size_t SkipSqlComment(std::string_view s, std::size_t i);
// Blanks and comments from `i` on.
std::size_t SkipSqlFiller(std::string_view s, std::size_t i);
// The token that starts at `i` (which is no blank and starts no comment; i < s.size()).
SqlToken ReadSqlToken(std::string_view s, std::size_t i);
// Every token of `s`.
std::vector<SqlToken> SqlTokens(std::string_view s);

// A word token equal to `upper` (capital ASCII letters) in any letter case.
bool IsSqlWord(std::string_view text, const SqlToken& t, std::string_view upper);
// The name a Word or QuotedName token stands for: a word in capitals, a quoted name as written without its quotes
// (doubled quotes made single). Empty for other kinds.
std::string SqlName(std::string_view text, const SqlToken& t);
// The content of a quoted token (string or quoted name, not q'...'), doubled quotes made single; false when the
// quote never closes.
bool UnquoteSql(std::string_view quoted, std::string& out);

} // namespace orlamo::store
