// Script splitting and the recognition of the runner's own commands.
#include "store/script_splitter.h"

#include "platform/cp1251.h"

#include <array>
#include <cerrno>
#include <cstdlib>

namespace orlamo::store {

namespace {

using Kind = SqlToken::Kind;

bool IsBlank(unsigned char c) {
    // Taking the byte unsigned matters: as a negative signed char, a Cyrillic letter of cp1251
    // would compare below 0x20 and be trimmed as a blank.
    return c <= 0x20;
}

// Blanks (any byte up to 0x20) and comments from `i` on: what a statement's text starts after.
std::size_t SkipLead(std::string_view s, std::size_t i) {
    // Blanks and comments may alternate, so both are skipped in turn until SkipSqlComment leaves
    // the position where it was.
    for (;;) {
        while (i < s.size() && IsBlank(static_cast<unsigned char>(s[i])))
            ++i;
        const std::size_t past = SkipSqlComment(s, i);
        if (past == i) return i;
        i = past;
    }
}

// The tokens of one command: its text and the positions in it.
struct Tokens {
    // Only a view and a reference: the command's text and tokens must stay unchanged while this is
    // in use.
    std::string_view text;
    const std::vector<SqlToken>& t;
    std::size_t size() const { return t.size(); }
    // Word checks the index itself and gives false past the end, so callers may probe ahead with
    // it; operator[] and KindOf do not, and need a check against size() first.
    bool Word(std::size_t i, std::string_view upper) const { return i < t.size() && IsSqlWord(text, t[i], upper); }
    std::string_view operator[](std::size_t i) const { return t[i].In(text); }
    Kind KindOf(std::size_t i) const { return t[i].kind; }
};

std::optional<std::string> Unquote(std::string_view quoted) {
    std::string out;
    if (!UnquoteSql(quoted, out)) return std::nullopt;
    return out;
}

void ParseCreateDatabase(const Tokens& t, ScriptCommand& cmd) {
    cmd.kind = ScriptCommand::Kind::CreateDatabase;
    // Replaces the kind set above; fields parsed before the failure keep their values, so a caller
    // must look at the kind first.
    auto fail = [&](std::string why) {
        cmd.kind = ScriptCommand::Kind::Invalid;
        cmd.error = std::move(why);
    };
    std::optional<std::string> file;
    // The name must be the third token, in single or double quotes; the q'...' form of a string is
    // refused by its first letter.
    if (t.size() > 2 && (t.KindOf(2) == Kind::String || t.KindOf(2) == Kind::QuotedName) && t[2].front() != 'q' &&
        t[2].front() != 'Q')
        file = Unquote(t[2]);
    if (!file) return fail("CREATE DATABASE needs a quoted file name");
    cmd.file = *file;
    // Options may come in any order; one given twice keeps its last value.
    for (std::size_t i = 3; i < t.size();) {
        auto quotedAfter = [&](std::size_t at) -> std::optional<std::string> {
            if (at >= t.size() || t.KindOf(at) != Kind::String) return std::nullopt;
            return Unquote(t[at]);
        };
        // Makes the equals sign optional: PAGE_SIZE 4096 and PAGE_SIZE = 4096 both reach the
        // number. The result may lie past the last token, which the caller checks.
        auto skipEquals = [&](std::size_t at) { return at < t.size() && t[at] == "=" ? at + 1 : at; };
        if (t.Word(i, "USER") || t.Word(i, "PASSWORD")) {
            std::optional<std::string> v = quotedAfter(i + 1);
            if (!v) return fail("CREATE DATABASE: " + std::string(t[i]) + " needs a quoted value");
            (t.Word(i, "USER") ? cmd.user : cmd.password) = *v;
            i += 2;
        } else if (t.Word(i, "PAGE_SIZE")) {
            std::size_t at = skipEquals(i + 1);
            if (at >= t.size() || t.KindOf(at) != Kind::Number)
                return fail("CREATE DATABASE: PAGE_SIZE needs a number");
            char* end = nullptr;
            std::string digits(t[at]);
            long v = std::strtol(digits.c_str(), &end, 10);
            // A number that strtol does not read to its end, such as 4096.5, is refused; one too
            // large for long comes back as the largest long and fails the upper limit.
            if (*end != '\0' || v <= 0 || v > 65536) return fail("CREATE DATABASE: bad PAGE_SIZE " + digits);
            cmd.pageSize = static_cast<int>(v);
            i = at + 1;
        } else if (t.Word(i, "DEFAULT") && i + 3 < t.size() && t.Word(i + 1, "CHARACTER") && t.Word(i + 2, "SET") &&
                   t.KindOf(i + 3) == Kind::Word) {
            cmd.charset = cp1251::Upper(t[i + 3]);
            i += 4;
        } else {
            return fail("CREATE DATABASE: unsupported option " + std::string(t[i]));
        }
    }
}

void Classify(ScriptCommand& cmd) {
    // Only these first words make a command of the runner's own; anything else goes to the engine as it is.
    const Tokens t{cmd.sql, cmd.tokens};
    if (!t.Word(0, "SET") && !t.Word(0, "CREATE") && !t.Word(0, "COMMIT") && !t.Word(0, "ROLLBACK")) return;
    if (t.Word(0, "SET") && t.Word(1, "TERM")) {
        // Taken from the raw text after TERM, not from the tokens, since a terminator may be any
        // run of characters. With ";" in force, "SET TERM ^ ;" arrives here as "SET TERM ^" and
        // gives "^". Never accepting an empty one matters, as SplitScript reads its first
        // character unchecked.
        std::string term(cp1251::TrimView(std::string_view(cmd.sql).substr(cmd.tokens[1].end)));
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
    if (t.Word(0, "CREATE") && (t.Word(1, "DATABASE") || t.Word(1, "SCHEMA"))) {
        ParseCreateDatabase(t, cmd);
        return;
    }
    // Index of the first token after the optional WORK. COMMIT WORK RETAIN has three tokens and
    // rest is 2, so RETAIN is the single token left. Any longer form matches nothing below and
    // stays a Statement for the engine, as do SET GENERATOR and other CREATE statements.
    const std::size_t rest = t.Word(1, "WORK") ? 2 : 1;
    if (t.Word(0, "COMMIT")) {
        if (t.size() == rest) {
            cmd.kind = ScriptCommand::Kind::Commit;
        } else if (t.size() == rest + 1 && t.Word(rest, "RETAIN")) {
            cmd.kind = ScriptCommand::Kind::Commit;
            cmd.retain = true;
        }
        return;
    }
    if (t.Word(0, "ROLLBACK") && t.size() == rest) cmd.kind = ScriptCommand::Kind::Rollback;
}

} // namespace

// Each pass reads tokens up to the terminator, trims the text, shifts the tokens to it and
// classifies the command, whose kind may change the terminator for the next pass.
std::vector<ScriptCommand> SplitScript(std::string_view s) {
    std::vector<ScriptCommand> out;
    std::string term = ";";
    std::size_t pos = 0;
    int line = 1;
    std::size_t counted = 0; // lines are counted up to this position
    // Counting resumes where the last call stopped, so the whole script is scanned once. Positions
    // must not decrease between calls, which holds because each statement starts after the one
    // before.
    auto lineAt = [&](std::size_t p) {
        for (; counted < p; ++counted)
            if (s[counted] == '\n') ++line;
        return line;
    };
    // Where the terminator starts inside [from, to), or npos: it ends a statement wherever it stands outside a
    // string, a quoted name or a comment, even inside a word or a number.
    auto terminatorIn = [&](std::size_t from, std::size_t to) -> std::size_t {
        for (std::size_t k = from; k < to; ++k)
            if (s[k] == term[0] && s.compare(k, term.size(), term) == 0) return k;
        return std::string_view::npos;
    };

    std::vector<SqlToken> tokens;
    while (pos < s.size()) {
        const std::size_t start = SkipLead(s, pos);
        tokens.clear();
        std::size_t i = start;
        std::size_t stop = s.size(); // where the statement's text ends
        while (i < s.size()) {
            // Tested before a token is read, so the terminator wins over whatever token could
            // start with it. Strings and quoted names are read whole, which keeps a terminator
            // inside them from being seen.
            if (s[i] == term[0] && s.compare(i, term.size(), term) == 0) {
                stop = i;
                break;
            }
            SqlToken t = ReadSqlToken(s, i);
            if (t.kind == Kind::Word || t.kind == Kind::Number || t.kind == Kind::Other) {
                // The search starts one byte in because the token's first byte was tested above,
                // so the shortened token is never empty. With the terminator GO, ENDGO leaves the
                // token END and the statement stops there.
                if (const std::size_t at = terminatorIn(t.begin + 1, t.end); at != std::string_view::npos) {
                    t.end = static_cast<std::uint32_t>(at);
                    tokens.push_back(t);
                    stop = at;
                    break;
                }
            }
            tokens.push_back(t);
            i = SkipSqlFiller(s, t.end);
        }
        std::string_view body = s.substr(start, std::min(stop, s.size()) - start);
        while (!body.empty() && IsBlank(static_cast<unsigned char>(body.back())))
            body.remove_suffix(1);
        pos = stop >= s.size() ? s.size() : stop + term.size();
        // Nothing between two terminators, or only comments after the last one, yields no command.
        if (body.empty()) continue;

        ScriptCommand cmd;
        cmd.sql = std::string(body);
        cmd.line = lineAt(start);
        cmd.tokens.reserve(tokens.size());
        const std::size_t bodyEnd = start + body.size();
        for (SqlToken t : tokens) {
            // Bytes trimmed from the end: a token that ran into them (an unclosed string, name or control byte)
            // ends with the text.
            if (t.begin >= bodyEnd) break;
            if (t.end > bodyEnd) t.end = static_cast<std::uint32_t>(bodyEnd);
            // Positions become relative to cmd.sql: in a statement starting at 120, a token at 127
            // to 131 becomes 7 to 11. Classify cuts cmd.sql by them, so this must come first.
            t.begin -= static_cast<std::uint32_t>(start);
            t.end -= static_cast<std::uint32_t>(start);
            cmd.tokens.push_back(t);
        }
        Classify(cmd);
        // Must be read before the move below empties the command.
        if (cmd.kind == ScriptCommand::Kind::SetTerm) term = cmd.terminator;
        out.push_back(std::move(cmd));
    }
    return out;
}

// The tokens must be those of this same text, as their positions cut it.
std::optional<ParameterizedInsert> ParameterizeInsert(std::string_view sql, const std::vector<SqlToken>& tokens) {
    const Tokens t{sql, tokens};
    if (t.size() < 2 || !t.Word(0, "INSERT") || !t.Word(1, "INTO")) return std::nullopt;
    std::size_t v = 2;
    // A marker before VALUES would take a value meant for the list, so the statement is left as
    // written. Without VALUES, as in INSERT ... SELECT, the scan runs to the end and the next
    // check refuses it.
    for (; v < t.size() && !t.Word(v, "VALUES"); ++v)
        if (t.KindOf(v) == Kind::String || t[v] == "?") return std::nullopt;
    if (v + 1 >= t.size() || t[v + 1] != "(") return std::nullopt;

    ParameterizedInsert out;
    std::size_t i = v + 2;
    for (;;) {
        if (i >= t.size()) return std::nullopt;
        if (t.KindOf(i) == Kind::String) {
            if (t[i].front() != '\'') return std::nullopt; // q'...' is left to the engine
            std::optional<std::string> s = Unquote(t[i]);
            if (!s || s->size() > 32765) return std::nullopt;
            out.values.emplace_back(std::move(*s));
            ++i;
        } else if (t.Word(i, "NULL")) {
            out.values.emplace_back();
            ++i;
        } else {
            bool negative = false;
            // The sign is a token of its own and must be followed by a number.
            if (t.KindOf(i) == Kind::Other && (t[i] == "-" || t[i] == "+")) {
                negative = t[i] == "-";
                ++i;
            }
            // Eighteen digits always fit in 64 bits, so neither the sum below nor its negation can
            // overflow. Leading zeros count towards the limit.
            if (i >= t.size() || t.KindOf(i) != Kind::Number || t[i].size() > 18) return std::nullopt;
            std::int64_t n = 0;
            for (char c : t[i]) {
                // Refuses forms such as 1.5 or 1e3, which are not whole numbers.
                if (!cp1251::IsDigit(static_cast<unsigned char>(c))) return std::nullopt;
                n = n * 10 + (c - '0');
            }
            out.values.emplace_back(negative ? -n : n);
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        if (t[i] == ")") break;
        if (t[i] != ",") return std::nullopt;
        ++i;
    }
    // Anything after the closing parenthesis, such as RETURNING, refuses the statement.
    if (i + 1 != t.size()) return std::nullopt;

    // The head is kept as written, so a difference in case or spacing makes another shape. INSERT
    // INTO P (ID, NAME) VALUES (7, 'x') gives the shape INSERT INTO P (ID, NAME) VALUES (?, ?),
    // with 7 and x as its values in marker order.
    out.head = sql.substr(0, tokens[v].end);
    out.shape = out.head + " (";
    for (std::size_t k = 0; k < out.values.size(); ++k)
        out.shape += k ? ", ?" : "?";
    out.shape += ")";
    return out;
}

std::optional<ParameterizedInsert> ParameterizeInsert(std::string_view sql) {
    // For callers holding only the text; a split command already has its tokens and avoids this
    // second reading.
    return ParameterizeInsert(sql, SqlTokens(sql));
}

} // namespace orlamo::store
