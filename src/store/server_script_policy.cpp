// The server-script policy over the words of each statement (quoted strings and comments are not words).
#include "store/server_script_policy.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <array>
#include <string_view>

namespace orlamo::store {

namespace {

constexpr std::array<std::string_view, 4> kOwnTables = {"PROGRAM", "P", "SOKR", "REPL"};
constexpr std::array<std::string_view, 2> kOwnGenerators = {"GEN_P_ID", "GEN_SOKR_ID"};

bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

struct Word {
    std::string upper;    // as compared: unquoted words in capitals, quoted identifiers as written
    std::string original; // as written (quotes included), for the message
};

// The words of a statement: identifiers and keywords, quoted identifiers as one word; string literals, numbers
// and punctuation are passed over, comments too.
std::vector<Word> WordsOf(std::string_view sql) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == '\'') { // a string literal, '' inside it
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != '\'') continue;
                if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
        } else if (c == '"') {
            const std::size_t start = i;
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
            words.push_back({name, std::string(sql.substr(start, std::min(i, sql.size()) - start))});
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (IsWordByte(c) && !(c >= '0' && c <= '9')) {
            const std::size_t start = i;
            while (i < sql.size() && IsWordByte(static_cast<unsigned char>(sql[i])))
                ++i;
            const std::string_view w = sql.substr(start, i - start);
            words.push_back({cp1251::Upper(w), std::string(w)});
        } else if (c >= '0' && c <= '9') {
            while (i < sql.size() && IsWordByte(static_cast<unsigned char>(sql[i])))
                ++i;
        } else {
            ++i;
        }
    }
    return words;
}

template <std::size_t N> bool OneOf(const std::array<std::string_view, N>& names, const Word* w) {
    if (!w) return false;
    for (std::string_view n : names)
        if (w->upper == n) return true;
    return false;
}

bool NamesSystemTable(const std::vector<Word>& words) {
    for (const Word& w : words) {
        const std::string upper = cp1251::Upper(w.upper);
        if (upper.rfind("RDB$", 0) == 0 || upper.rfind("MON$", 0) == 0) return true;
    }
    return false;
}

bool Allowed(const std::vector<Word>& words) {
    auto at = [&](std::size_t i) -> const Word* { return i < words.size() ? &words[i] : nullptr; };
    auto is = [&](std::size_t i, std::string_view keyword) { return at(i) && at(i)->upper == keyword; };
    if (words.empty()) return false;
    if (NamesSystemTable(words)) return false;
    if (is(0, "INSERT")) return is(1, "INTO") && OneOf(kOwnTables, at(2));
    if (is(0, "UPDATE")) return OneOf(kOwnTables, at(1));
    if (is(0, "DELETE")) return is(1, "FROM") && OneOf(kOwnTables, at(2));
    if (is(0, "SET")) return is(1, "GENERATOR") && OneOf(kOwnGenerators, at(2)) && is(3, "TO") && words.size() == 4;
    return false;
}

// The first words of a command as written, for the message: at most three, at most 60 bytes.
std::string FirstWords(const ScriptCommand& cmd) {
    std::string text;
    int count = 0;
    for (const Word& w : WordsOf(cmd.sql)) {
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
        if (cmd.kind == ScriptCommand::Kind::Statement && Allowed(WordsOf(cmd.sql))) continue;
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
