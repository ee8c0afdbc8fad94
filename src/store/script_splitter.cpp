// Script splitting and the recognition of the runner's own commands.
#include "store/script_splitter.h"

#include "platform/cp1251.h"

#include <array>
#include <cerrno>
#include <cstdlib>

namespace orlamo::store {

namespace {

// Cuts a script into commands at the current terminator and picks out those the runner carries out
// itself. SplitScript walks the text from front to back, stepping over quotes and comments so that
// a terminator inside them does not count, and hands each piece to Classify, which tokenizes it
// only when its first word calls for that. A SET TERM found there changes the terminator for the
// rest of the walk. ParameterizeInsert works separately, on one finished statement, with the same
// tokens. Tokens are views, so the text they were cut from must outlive them.
bool IsBlank(unsigned char c) {
    return c <= 0x20;
}

// Bytes from 0x80 up count as letters, so Cyrillic names in Windows-1251 stay one word. Digits
// count too: 4096 is a word, while 1.5 becomes three tokens.
bool IsWordByte(unsigned char c) {
    return cp1251::IsLatinCapital(c) || cp1251::IsLatinSmall(c) || cp1251::IsDigit(c) || c == '_' || c == '$' ||
           c >= 0x80;
}

// Position just past the quoted run that starts at `i` (the quote doubles as its own escape); the end of the text
// when it never closes.
std::size_t SkipQuoted(std::string_view s, std::size_t i) {
    const char q = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] != q) continue;
        // For 'a''b' from position 0 the pair at 2 and 3 is stepped over and the result is 6.
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// Position just past the comment that starts at `i`, or `i` when none starts there.
std::size_t SkipComment(std::string_view s, std::size_t i) {
    if (s.compare(i, 2, "/*") == 0) {
        std::size_t end = s.find("*/", i + 2);
        return end == std::string_view::npos ? s.size() : end + 2;
    }
    if (s.compare(i, 2, "--") == 0) {
        std::size_t end = s.find('\n', i + 2);
        // The line feed itself is left in place; SkipFiller then takes it as a blank.
        return end == std::string_view::npos ? s.size() : end;
    }
    return i;
}

// Blanks and comments from `i` on.
std::size_t SkipFiller(std::string_view s, std::size_t i) {
    for (;;) {
        while (i < s.size() && IsBlank(static_cast<unsigned char>(s[i])))
            ++i;
        std::size_t past = i < s.size() ? SkipComment(s, i) : i;
        if (past == i) return i;
        i = past;
    }
}

struct Token {
    enum class Kind { Word, String, Identifier, Other } kind;
    std::string_view text; // as written (quotes included)
    std::size_t end;       // position just past it
};

// Words, quoted strings, quoted identifiers and single other bytes; blanks and comments are skipped.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = SkipFiller(s, 0);
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t end;
        Token::Kind kind;
        if (c == '\'' || c == '"') {
            end = SkipQuoted(s, i);
            kind = c == '\'' ? Token::Kind::String : Token::Kind::Identifier;
        } else if (IsWordByte(c)) {
            end = i;
            while (end < s.size() && IsWordByte(static_cast<unsigned char>(s[end])))
                ++end;
            kind = Token::Kind::Word;
        } else {
            end = i + 1;
            kind = Token::Kind::Other;
        }
        out.push_back({kind, s.substr(i, end - i), end});
        i = SkipFiller(s, end);
    }
    return out;
}

// `upper` has to be in capitals, since only the token is raised to upper case. A double-quoted
// "SET" is an identifier token and does not match.
bool IsWord(const Token& t, std::string_view upper) {
    if (t.kind != Token::Kind::Word || t.text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (cp1251::ToUpper(static_cast<unsigned char>(t.text[i])) != static_cast<unsigned char>(upper[i]))
            return false;
    return true;
}

// The content of a quoted token, doubled quotes made single; nothing when the quote never closes.
std::optional<std::string> Unquote(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.back() != quoted.front()) return std::nullopt;
    const char q = quoted.front();
    const std::string_view inside = quoted.substr(1, quoted.size() - 2);
    std::string out;
    out.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size();) {
        // For 'it''s' the inside is it''s: the first pass appends it' and moves i from 0 to 4, the
        // second appends s.
        const std::size_t at = inside.find(q, i);
        if (at == std::string_view::npos) {
            out.append(inside.substr(i));
            break;
        }
        out.append(inside.substr(i, at + 1 - i)); // a doubled quote stands for one
        i = at + 2;
    }
    return out;
}

// Expects t[0] and t[1] to be CREATE and DATABASE or SCHEMA, as Classify has checked. The first
// fault found ends the parse and turns the command into an Invalid one, whose error is raised only
// when the runner reaches it.
void ParseCreateDatabase(const std::vector<Token>& t, ScriptCommand& cmd) {
    cmd.kind = ScriptCommand::Kind::CreateDatabase;
    auto fail = [&](std::string why) {
        cmd.kind = ScriptCommand::Kind::Invalid;
        cmd.error = std::move(why);
    };
    std::optional<std::string> file;
    if (t.size() > 2 && t[2].kind != Token::Kind::Word && t[2].kind != Token::Kind::Other) file = Unquote(t[2].text);
    if (!file) return fail("CREATE DATABASE needs a quoted file name");
    cmd.file = *file;
    for (std::size_t i = 3; i < t.size();) {
        auto quotedAfter = [&](std::size_t at) -> std::optional<std::string> {
            if (at >= t.size() || t[at].kind != Token::Kind::String) return std::nullopt;
            return Unquote(t[at].text);
        };
        auto skipEquals = [&](std::size_t at) { return at < t.size() && t[at].text == "=" ? at + 1 : at; };
        if (IsWord(t[i], "USER") || IsWord(t[i], "PASSWORD")) {
            std::optional<std::string> v = quotedAfter(i + 1);
            if (!v) return fail("CREATE DATABASE: " + std::string(t[i].text) + " needs a quoted value");
            (IsWord(t[i], "USER") ? cmd.user : cmd.password) = *v;
            i += 2;
        } else if (IsWord(t[i], "PAGE_SIZE")) {
            std::size_t at = skipEquals(i + 1);
            if (at >= t.size() || t[at].kind != Token::Kind::Word)
                return fail("CREATE DATABASE: PAGE_SIZE needs a number");
            char* end = nullptr;
            std::string digits(t[at].text);
            long v = std::strtol(digits.c_str(), &end, 10);
            // The end check refuses 4096x, and a number too large for long comes back as the
            // largest long, which the range refuses too.
            if (*end != '\0' || v <= 0 || v > 65536) return fail("CREATE DATABASE: bad PAGE_SIZE " + digits);
            cmd.pageSize = static_cast<int>(v);
            i = at + 1;
        } else if (IsWord(t[i], "DEFAULT") && i + 3 < t.size() && IsWord(t[i + 1], "CHARACTER") &&
                   IsWord(t[i + 2], "SET") && t[i + 3].kind == Token::Kind::Word) {
            cmd.charset = cp1251::Upper(t[i + 3].text);
            i += 4;
        } else {
            return fail("CREATE DATABASE: unsupported option " + std::string(t[i].text));
        }
    }
}

// The first token of `s` when it is a word, else nothing.
std::string_view FirstWord(std::string_view s) {
    const std::size_t start = SkipFiller(s, 0);
    std::size_t end = start;
    while (end < s.size() && IsWordByte(static_cast<unsigned char>(s[end])))
        ++end;
    return s.substr(start, end - start);
}

void Classify(ScriptCommand& cmd) {
    // Only these first words make a command of the runner's own; anything else goes to the engine as it is.
    const Token first{Token::Kind::Word, FirstWord(cmd.sql), 0};
    if (!IsWord(first, "SET") && !IsWord(first, "CREATE") && !IsWord(first, "COMMIT") && !IsWord(first, "ROLLBACK"))
        return;
    const std::vector<Token> t = Tokenize(cmd.sql);
    if (t.size() >= 2 && IsWord(t[0], "SET") && IsWord(t[1], "TERM")) {
        // Everything after TERM is the terminator, which may be several bytes long. The old one is
        // already cut off: SET TERM ^ ; arrives here as SET TERM ^.
        std::string term(cp1251::TrimView(std::string_view(cmd.sql).substr(t[1].end)));
        bool blank = term.empty();
        for (char c : term)
            blank = blank || IsBlank(static_cast<unsigned char>(c));
        if (blank) {
            cmd.kind = ScriptCommand::Kind::Invalid;
            cmd.error = "SET TERM needs one new terminator";
        } else {
            cmd.kind = ScriptCommand::Kind::SetTerm;
            cmd.terminator = std::move(term);
        }
        return;
    }
    if (t.size() >= 2 && IsWord(t[0], "CREATE") && (IsWord(t[1], "DATABASE") || IsWord(t[1], "SCHEMA"))) {
        ParseCreateDatabase(t, cmd);
        return;
    }
    // COMMIT WORK RETAIN has three tokens: rest is 2, so t[2] is checked for RETAIN. Other tails
    // leave the command to the engine.
    const bool work = t.size() >= 2 && IsWord(t[1], "WORK");
    const std::size_t rest = work ? 2 : 1;
    if (!t.empty() && IsWord(t[0], "COMMIT")) {
        if (t.size() == rest) {
            cmd.kind = ScriptCommand::Kind::Commit;
        } else if (t.size() == rest + 1 && IsWord(t[rest], "RETAIN")) {
            cmd.kind = ScriptCommand::Kind::Commit;
            cmd.retain = true;
        }
        return;
    }
    // ROLLBACK with anything but WORK after it, such as TO and a savepoint, stays an engine
    // statement.
    if (!t.empty() && IsWord(t[0], "ROLLBACK") && t.size() == rest) cmd.kind = ScriptCommand::Kind::Rollback;
}

} // namespace

// A last statement without a terminator still counts, and pieces that are empty or hold only
// comments give no command.
std::vector<ScriptCommand> SplitScript(std::string_view s) {
    std::vector<ScriptCommand> out;
    std::string term = ";";
    std::size_t pos = 0;
    int line = 1;
    std::size_t counted = 0; // lines are counted up to this position
    // Counts on from where the last call stopped, so positions must not decrease between calls;
    // here they are the starts of successive statements.
    auto lineAt = [&](std::size_t p) {
        for (; counted < p; ++counted)
            if (s[counted] == '\n') ++line;
        return line;
    };

    // The bytes where a statement's scan has something to look at: quotes, comment starts and the terminator's
    // first byte; the scan passes over every other byte at once.
    std::array<bool, 256> special{};
    auto markSpecial = [&] {
        special = {};
        for (const char c : {'\'', '"', '-', '/'})
            special[static_cast<unsigned char>(c)] = true;
        if (term.empty()) {
            special.fill(true); // an empty terminator is found everywhere
        } else {
            special[static_cast<unsigned char>(term[0])] = true;
        }
    };
    markSpecial();
    while (pos < s.size()) {
        const std::size_t start = SkipFiller(s, pos);
        std::size_t i = start;
        while (i < s.size()) {
            if (!special[static_cast<unsigned char>(s[i])]) {
                ++i;
                continue;
            }
            // The table only says the byte may matter: a minus that starts no comment, or a lone ^
            // when the terminator is ^^, falls through to the last branch.
            const char c = s[i];
            if (c == '\'' || c == '"') {
                i = SkipQuoted(s, i);
            } else if (std::size_t past = SkipComment(s, i); past != i) {
                i = past;
            } else if (s.compare(i, term.size(), term) == 0) {
                break;
            } else {
                ++i;
            }
        }
        std::string_view body = s.substr(start, i - start);
        while (!body.empty() && IsBlank(static_cast<unsigned char>(body.back())))
            body.remove_suffix(1);
        // When no terminator was found i is s.size(), and the minimum keeps pos from passing the
        // end.
        pos = std::min(s.size(), i + term.size());
        if (body.empty()) continue;

        ScriptCommand cmd;
        cmd.sql = std::string(body);
        cmd.line = lineAt(start);
        Classify(cmd);
        if (cmd.kind == ScriptCommand::Kind::SetTerm) {
            // The new terminator applies from the next command on, and the table has to be rebuilt
            // with it, or the scan could pass over its first byte.
            term = cmd.terminator;
            markSpecial();
        }
        out.push_back(std::move(cmd));
    }
    return out;
}

// Accepts one form, INSERT INTO with VALUES and a single list of strings, whole numbers and NULLs;
// anything else gives nothing, and the runner then runs the statement as written. INSERT INTO T
// (A, B) VALUES ('x', -5) gives the shape INSERT INTO T (A, B) VALUES (?, ?) with the values x and
// -5.
std::optional<ParameterizedInsert> ParameterizeInsert(std::string_view sql) {
    const std::vector<Token> t = Tokenize(sql);
    if (t.size() < 2 || !IsWord(t[0], "INSERT") || !IsWord(t[1], "INTO")) return std::nullopt;
    std::size_t v = 2;
    // A ? before VALUES would be a parameter with no value in the list. Without VALUES, as in an
    // INSERT from a SELECT, v reaches the end and the next test refuses the statement.
    for (; v < t.size() && !IsWord(t[v], "VALUES"); ++v)
        if (t[v].kind == Token::Kind::String || t[v].text == "?") return std::nullopt;
    if (v + 1 >= t.size() || t[v + 1].text != "(") return std::nullopt;

    ParameterizedInsert out;
    std::size_t i = v + 2;
    for (;;) {
        if (i >= t.size()) return std::nullopt;
        if (t[i].kind == Token::Kind::String) {
            std::optional<std::string> s = Unquote(t[i].text);
            if (!s || s->size() > 32765) return std::nullopt;
            out.values.emplace_back(std::move(*s));
            ++i;
        } else if (IsWord(t[i], "NULL")) {
            out.values.emplace_back();
            ++i;
        } else {
            bool negative = false;
            if ((t[i].text == "-" || t[i].text == "+") && t[i].kind == Token::Kind::Other) {
                negative = t[i].text == "-";
                ++i;
            }
            // At most 18 digits: the largest such number, 999999999999999999, fits in 64 bits, so
            // the sum below cannot overflow.
            if (i >= t.size() || t[i].kind != Token::Kind::Word || t[i].text.size() > 18) return std::nullopt;
            std::int64_t n = 0;
            for (char c : t[i].text) {
                if (!cp1251::IsDigit(static_cast<unsigned char>(c))) return std::nullopt;
                n = n * 10 + (c - '0');
            }
            out.values.emplace_back(negative ? -n : n);
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        if (t[i].text == ")") break;
        // 1.5 ends here: 1 has been taken as a value, and the full stop is neither a bracket nor a
        // comma.
        if (t[i].text != ",") return std::nullopt;
        ++i;
    }
    // Anything after the closing bracket, such as a RETURNING clause, would be lost from the
    // shape, so it refuses the statement.
    if (i + 1 != t.size()) return std::nullopt;

    // The text up to VALUES is kept byte for byte, so INSERTs that differ there in spacing or case
    // get separate shapes.
    out.shape = std::string(sql.substr(0, t[v].end)) + " (";
    for (std::size_t k = 0; k < out.values.size(); ++k)
        out.shape += k ? ", ?" : "?";
    out.shape += ")";
    return out;
}

} // namespace orlamo::store
