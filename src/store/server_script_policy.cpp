// The server-script policy over the tokens of each statement, read as the engine reads them (string literals and
// comments hold no words).
#include "store/server_script_policy.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace orlamo::store {

namespace {

constexpr std::array<std::string_view, 4> kOwnTables = {"PROGRAM", "P", "SOKR", "REPL"};
constexpr std::array<std::string_view, 2> kOwnGenerators = {"GEN_P_ID", "GEN_SOKR_ID"};

// Bytes of words: the engine's identifier bytes (letters, digits, _ $ and, as the engine has it, { }).
bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '{' || c == '}';
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

struct Token {
    enum class Kind { Word, QuotedName, Number, String, Foreign, Other } kind; // Foreign: bytes 80-FF
    std::string upper;         // as compared: words in capitals, quoted names as written, other tokens as written
    std::string_view original; // as written (quotes included), for the message
};

// The end of the alternative string literal q'<c>...<c>'  (Firebird 3; ( [ { < close with ) ] } >) that starts
// at `i`, or npos when none does: the engine reads an unclosed one as the name Q and an ordinary string.
std::size_t AlternativeStringEnd(std::string_view sql, std::size_t i) {
    if (i + 2 >= sql.size() || (sql[i] != 'q' && sql[i] != 'Q') || sql[i + 1] != '\'') return std::string_view::npos;
    char close = sql[i + 2];
    if (close == '(') close = ')';
    if (close == '[') close = ']';
    if (close == '{') close = '}';
    if (close == '<') close = '>';
    for (std::size_t k = i + 3; k + 1 < sql.size(); ++k) {
        if (sql[k] == close && sql[k + 1] == '\'') return k + 2;
    }
    return std::string_view::npos;
}

// The tokens of a statement where the engine splits it: words (identifiers and keywords), quoted names, numbers,
// string literals (both forms), runs of the code page's upper half (the engine reads no name out of them) and
// single other bytes; blanks and comments are passed over.
std::vector<Token> TokensOf(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    auto add = [&](Token::Kind kind, std::size_t start, std::string upper) {
        const std::size_t end = std::min(i, sql.size());
        tokens.push_back({kind, std::move(upper), sql.substr(start, end - start)});
    };
    while (i < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        const std::size_t start = i;
        if (const std::size_t end = AlternativeStringEnd(sql, i); end != std::string_view::npos) {
            i = end;
            add(Token::Kind::String, start, {});
        } else if (c == '\'') { // a string literal, '' inside it
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != '\'') continue;
                if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
            add(Token::Kind::String, start, {});
        } else if (c == '"') {
            std::string name;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != '"') {
                    name += sql[i];
                } else if (i + 1 < sql.size() && sql[i + 1] == '"') {
                    name += '"';
                    ++i;
                } else {
                    break;
                }
            }
            ++i;
            add(Token::Kind::QuotedName, start, name);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') { // the engine's blanks only
            ++i;
        } else if (IsDigit(c)) { // a number ends where the engine's does: at the first byte not a digit or '.'
            while (i < sql.size() && (IsDigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.'))
                ++i;
            add(Token::Kind::Number, start, std::string(sql.substr(start, i - start)));
        } else if (IsWordByte(c)) {
            while (i < sql.size() && IsWordByte(static_cast<unsigned char>(sql[i])))
                ++i;
            add(Token::Kind::Word, start, cp1251::Upper(sql.substr(start, i - start)));
        } else if (c >= 0x80) { // no name for the engine, yet shown as a word in the message
            while (i < sql.size() && static_cast<unsigned char>(sql[i]) >= 0x80)
                ++i;
            add(Token::Kind::Foreign, start, std::string(sql.substr(start, i - start)));
        } else {
            ++i;
            add(Token::Kind::Other, start, std::string(1, static_cast<char>(c)));
        }
    }
    return tokens;
}

template <std::size_t N> bool OneOf(const std::array<std::string_view, N>& names, const Token& t) {
    if (t.kind != Token::Kind::Word && t.kind != Token::Kind::QuotedName) return false;
    for (std::string_view n : names)
        if (t.upper == n) return true;
    return false;
}

// Any name holding RDB$ or MON$, in any case and anywhere in it (a longer word around it names nothing of ours).
bool NamesSystemTable(const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
        if (t.kind != Token::Kind::Word && t.kind != Token::Kind::QuotedName) continue;
        // A word is in capitals already; a quoted name is as written.
        const std::string quotedUpper = t.kind == Token::Kind::QuotedName ? cp1251::Upper(t.upper) : std::string();
        const std::string_view upper = t.kind == Token::Kind::QuotedName ? quotedUpper : std::string_view(t.upper);
        if (upper.find("RDB$") != std::string_view::npos || upper.find("MON$") != std::string_view::npos) return true;
    }
    return false;
}

// The statement must start with its kind's words, with nothing between them: INSERT INTO table, UPDATE table,
// DELETE FROM table, or be SET GENERATOR generator TO [sign] number and nothing more; one statement only.
bool Allowed(const std::vector<Token>& t) {
    auto word = [&](std::size_t i, std::string_view keyword) {
        return i < t.size() && t[i].kind == Token::Kind::Word && t[i].upper == keyword;
    };
    auto table = [&](std::size_t i) { return i < t.size() && OneOf(kOwnTables, t[i]); };
    if (t.empty() || NamesSystemTable(t)) return false;
    // A terminator the splitter took for part of a string (it knows no q'...' literal) would give the engine two
    // statements in one.
    for (const Token& token : t)
        if (token.kind == Token::Kind::Other && token.upper == ";") return false;
    if (word(0, "INSERT")) return word(1, "INTO") && table(2);
    if (word(0, "UPDATE")) return table(1);
    if (word(0, "DELETE")) return word(1, "FROM") && table(2);
    if (word(0, "SET")) {
        if (!word(1, "GENERATOR") || t.size() < 5 || !OneOf(kOwnGenerators, t[2]) || !word(3, "TO")) return false;
        std::size_t n = 4;
        if (t[n].kind == Token::Kind::Other && (t[n].upper == "-" || t[n].upper == "+")) ++n;
        return n + 1 == t.size() && t[n].kind == Token::Kind::Number;
    }
    return false;
}

// The first words of a command as written, for the message: at most three, at most 60 bytes.
std::string FirstWords(const ScriptCommand& cmd) {
    std::string text;
    int count = 0;
    for (const Token& w : TokensOf(cmd.sql)) {
        if (w.kind != Token::Kind::Word && w.kind != Token::Kind::QuotedName && w.kind != Token::Kind::Foreign)
            continue;
        if (count++ == 3) break;
        if (!text.empty()) text += ' ';
        text += w.original;
    }
    if (text.empty()) text = cmd.sql.substr(0, 20);
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    return text;
}

} // namespace

std::optional<ServerScriptRefused> CheckServerScript(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& cmd : commands) {
        if (cmd.kind == ScriptCommand::Kind::Statement && Allowed(TokensOf(cmd.sql))) continue;
        const std::string words = cmd.kind == ScriptCommand::Kind::Invalid ? cmd.error : FirstWords(cmd);
        return ServerScriptRefused(std::string("Ответ сервера отклонён: команда «"_w1251) + words +
                                       std::string("» (строка "_w1251) + std::to_string(cmd.line) +
                                       std::string(") не допускается в сценариях сервера. Из этого ответа в "
                                                   "базу ничего не записано."_w1251),
                                   words, cmd.line);
    }
    return std::nullopt;
}

} // namespace orlamo::store
