// The server-script policy over the tokens each command was split with: the engine's own reading of it (string
// literals and comments hold no words).
#include "store/server_script_policy.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace orlamo::store {

namespace {

using Kind = SqlToken::Kind;

constexpr std::array<std::string_view, 4> kOwnTables = {"PROGRAM", "P", "SOKR", "REPL"};
// Prefixes of the engine's system tables and functions, its monitoring tables and its security tables.
constexpr std::array<std::string_view, 3> kSystemPrefixes = {"RDB$", "MON$", "SEC$"};
// The columns of P in the order of its definition: an INSERT without a column list fills them in this order.
constexpr std::array<std::string_view, 8> kItemColumns = {"ID",   "DATEKEY", "DATEPROG", "EFIRTIME",
                                                          "TEXT", "TYPES",   "NAME",     "ANONS"};
// The same for PROGRAM.
constexpr std::array<std::string_view, 13> kProgrammeColumns = {
    "DATEKEY",  "DATEPROG", "CHENELID",  "VARIANT", "TEXT",   "FILENAME", "SUBVARIANT",
    "KATEGORY", "NUM",      "SHIFTTIME", "STATUS",  "COUNTS", "TYPES"};

// One command's tokens with its text.
struct Tokens {
    const ScriptCommand& cmd;
    std::size_t size() const { return cmd.tokens.size(); }
    const SqlToken& operator[](std::size_t i) const { return cmd.tokens[i]; }
    std::string_view Text(std::size_t i) const { return cmd.tokens[i].In(cmd.sql); }
    bool Word(std::size_t i, std::string_view upper) const {
        return i < size() && IsSqlWord(cmd.sql, cmd.tokens[i], upper);
    }
    bool Is(std::size_t i, std::string_view other) const {
        return i < size() && cmd.tokens[i].kind == Kind::Other && Text(i) == other;
    }
    bool Name(std::size_t i, std::string_view upper) const {
        return i < size() && (cmd.tokens[i].kind == Kind::Word || cmd.tokens[i].kind == Kind::QuotedName) &&
               SqlName(cmd.sql, cmd.tokens[i]) == upper;
    }
};

// Any name holding one of the system prefixes, in any case and anywhere in it (a longer word around it names
// nothing of ours).
bool NamesSystemData(const Tokens& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Kind::Word && t[i].kind != Kind::QuotedName) continue;
        const std::string upper = cp1251::Upper(t.Text(i));
        for (std::string_view prefix : kSystemPrefixes)
            if (upper.find(prefix) != std::string::npos) return true;
    }
    return false;
}

// The data statement's target table: INSERT INTO t, UPDATE t, DELETE FROM t, UPDATE OR INSERT INTO t, with the
// kind's words one after the other at the start. Nothing for any other statement.
std::optional<std::size_t> TargetAt(const Tokens& t) {
    if (t.Word(0, "INSERT") && t.Word(1, "INTO")) return 2;
    if (t.Word(0, "UPDATE") && t.Word(1, "OR") && t.Word(2, "INSERT") && t.Word(3, "INTO")) return 4;
    if (t.Word(0, "UPDATE")) return 1;
    if (t.Word(0, "DELETE") && t.Word(1, "FROM")) return 2;
    return std::nullopt;
}

// The decimal value of a whole-number token.
std::optional<std::int64_t> WholeNumber(std::string_view digits) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// INSERT INTO `table` [(columns)] VALUES (values) with a whole number as DATEKEY (named once), and nothing after the
// values: that number. `ownOrder` is the table's columns as an INSERT without a column list fills them.
template <std::size_t N>
std::optional<std::int64_t> LiteralDateKey(const Tokens& t, std::string_view table,
                                           const std::array<std::string_view, N>& ownOrder) {
    if (!t.Word(0, "INSERT") || !t.Word(1, "INTO") || !t.Name(2, table)) return std::nullopt;
    std::size_t i = 3;
    std::vector<std::string> columns;
    if (t.Is(i, "(")) {
        for (++i;; ++i) {
            if (i >= t.size() || (t[i].kind != Kind::Word && t[i].kind != Kind::QuotedName)) return std::nullopt;
            columns.push_back(SqlName(t.cmd.sql, t[i]));
            ++i;
            if (t.Is(i, ")")) break;
            if (!t.Is(i, ",")) return std::nullopt;
        }
        ++i;
    } else {
        columns.assign(ownOrder.begin(), ownOrder.end());
    }
    if (!t.Word(i, "VALUES") || !t.Is(i + 1, "(")) return std::nullopt;
    // The values: expressions between commas at the outermost level of the parentheses.
    std::vector<std::pair<std::size_t, std::size_t>> values; // [first, last) token of each
    std::size_t first = i + 2;
    int depth = 0;
    for (i = first; i < t.size(); ++i) {
        if (t.Is(i, "(")) {
            ++depth;
        } else if (t.Is(i, ")") && depth > 0) {
            --depth;
        } else if (depth == 0 && (t.Is(i, ",") || t.Is(i, ")"))) {
            values.emplace_back(first, i);
            first = i + 1;
            if (t.Is(i, ")")) break;
        }
    }
    if (i + 1 != t.size() || values.size() != columns.size()) return std::nullopt;
    std::optional<std::int64_t> key;
    int keys = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] != "DATEKEY") continue;
        ++keys;
        const auto [from, to] = values[c];
        if (to != from + 1 || t[from].kind != Kind::Number) return std::nullopt;
        key = WholeNumber(t.Text(from));
    }
    if (keys != 1) return std::nullopt;
    return key;
}

// INSERT INTO P [(columns)] VALUES (values) with the literal `key` as DATEKEY, and nothing after the values.
bool InsertsItemsOf(const Tokens& t, std::int64_t key) {
    const std::optional<std::int64_t> k = LiteralDateKey(t, "P", kItemColumns);
    return k && *k == key;
}

// SET GENERATOR generator TO [sign] number, and nothing more.
std::optional<GeneratorSetting> GeneratorSettingOf(const Tokens& t) {
    if (!t.Word(0, "SET") || !t.Word(1, "GENERATOR") || !t.Word(3, "TO") || t.size() < 5) return std::nullopt;
    const KeyGenerator* generator = nullptr;
    for (const KeyGenerator& g : kKeyGenerators)
        if (t.Name(2, g.generator)) generator = &g;
    if (!generator) return std::nullopt;
    std::size_t n = 4;
    const bool negative = t.Is(n, "-");
    if (negative || t.Is(n, "+")) ++n;
    if (n + 1 != t.size() || t[n].kind != Kind::Number) return std::nullopt;
    const std::optional<std::int64_t> value = WholeNumber(t.Text(n));
    if (!value) return std::nullopt;
    return GeneratorSetting{generator, negative ? -*value : *value};
}

} // namespace

std::optional<std::int64_t> AnnouncedKey(const ScriptCommand& cmd) {
    if (cmd.kind != ScriptCommand::Kind::Statement) return std::nullopt;
    return LiteralDateKey(Tokens{cmd}, "PROGRAM", kProgrammeColumns);
}

namespace {

bool Allowed(const ScriptCommand& cmd, const ServerScriptScope& scope) {
    if (cmd.kind != ScriptCommand::Kind::Statement) return false;
    const Tokens t{cmd};
    if (t.size() == 0 || NamesSystemData(t)) return false;
    // A terminator inside a command would give the engine two statements in one.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t.Is(i, ";")) return false;

    if (scope.kind == ServerScriptScope::Kind::Programme) return InsertsItemsOf(t, scope.dateKey);
    const bool rules = scope.kind == ServerScriptScope::Kind::Rules;
    if (const std::optional<GeneratorSetting> g = GeneratorSettingOf(t)) return !rules || g->generator->table == "SOKR";
    const std::optional<std::size_t> target = TargetAt(t);
    if (!target) return false;
    if (rules) return t.Name(*target, "SOKR");
    for (std::string_view table : kOwnTables)
        if (t.Name(*target, table)) return true;
    return false;
}

// The first words of a command as written, for the message: at most three, at most 60 bytes.
std::string FirstWords(const ScriptCommand& cmd) {
    std::string text;
    int count = 0;
    for (const SqlToken& w : cmd.tokens) {
        const bool foreign = w.kind == Kind::Other && static_cast<unsigned char>(cmd.sql[w.begin]) >= 0x80;
        if (w.kind != Kind::Word && w.kind != Kind::QuotedName && !foreign) continue;
        if (count++ == 3) break;
        if (!text.empty()) text += ' ';
        text += w.In(cmd.sql);
    }
    if (text.empty()) text = cmd.sql.substr(0, 20);
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    return text;
}

// Where a refused command may not stand.
std::string ScopeText(const ServerScriptScope& scope) {
    switch (scope.kind) {
    case ServerScriptScope::Kind::Rules:
        return std::string("в правилах сокращений, присланных сервером"_w1251);
    case ServerScriptScope::Kind::Programme:
        return std::string("в программе ") + std::to_string(scope.dateKey) +
               std::string(", присланной сервером (допустимы только её строки в таблице P)"_w1251);
    case ServerScriptScope::Kind::Login:
        break;
    }
    return std::string("в сценариях сервера"_w1251);
}

} // namespace

std::optional<GeneratorSetting> ReadGeneratorSetting(const ScriptCommand& cmd) {
    if (cmd.kind != ScriptCommand::Kind::Statement) return std::nullopt;
    return GeneratorSettingOf(Tokens{cmd});
}

bool WritesItems(const ScriptCommand& cmd) {
    const Tokens t{cmd};
    const std::optional<std::size_t> target = TargetAt(t);
    return target && t.Name(*target, "P");
}

std::optional<ServerScriptRefused> CheckServerScript(const std::vector<ScriptCommand>& commands,
                                                     const ServerScriptScope& scope) {
    for (const ScriptCommand& cmd : commands) {
        if (Allowed(cmd, scope)) continue;
        const std::string words = cmd.kind == ScriptCommand::Kind::Invalid ? cmd.error : FirstWords(cmd);
        return ServerScriptRefused(std::string("Ответ сервера отклонён: команда «"_w1251) + words +
                                       std::string("» (строка "_w1251) + std::to_string(cmd.line) +
                                       std::string(") не допускается "_w1251) + ScopeText(scope) +
                                       std::string(". Из этого ответа в базу ничего не записано."_w1251),
                                   words, cmd.line);
    }
    return std::nullopt;
}

} // namespace orlamo::store
