// Fuzz target of the server-script policy: the bytes are a login reply, which loses its "-- state:" line, is split
// into commands and judged by CheckServerScript, as a synchronisation does. A script the policy lets through is
// read again by a small lexer after the engine's own rules (blanks: space, tab, CR, LF; -- comments ended by a CR
// or an LF and /* */ comments, '...' and q'{...}' strings, "..." names, identifiers of letters, digits, _ $ { },
// numbers, 0x and hex digits among them) and must hold only statements that start with INSERT INTO, UPDATE,
// UPDATE OR INSERT INTO, DELETE FROM one of the store's tables or SET GENERATOR, hold one statement each, and name
// no system, monitoring or security table or function (RDB$..., MON$..., SEC$...). A refusal must name a command
// of the script.
#include "net/synchronisation.h"
#include "store/script_splitter.h"
#include "store/server_script_policy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store = orlamo::store;

namespace {

struct Token {
    enum Kind { Name, Other } kind;
    std::string text; // names in capitals, quoted names as written
};

bool Ident(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '{' || c == '}';
}

bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Caps(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The engine's tokens of one statement, strings and numbers as Other.
std::vector<Token> EngineTokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (s.substr(i, 2) == "--") {
            const std::size_t end = s.find_first_of("\r\n", i);
            i = end == std::string_view::npos ? s.size() : end;
        } else if (s.substr(i, 2) == "/*") {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if ((c == 'q' || c == 'Q') && i + 2 < s.size() && s[i + 1] == '\'') {
            // q'<d>...<d>' with {} () [] <> in pairs; an unclosed one is read as the name Q and a string.
            char close = s[i + 2];
            if (close == '{')
                close = '}';
            else if (close == '(')
                close = ')';
            else if (close == '[')
                close = ']';
            else if (close == '<')
                close = '>';
            std::size_t k = i + 3;
            while (k + 1 < s.size() && !(s[k] == close && s[k + 1] == '\''))
                ++k;
            if (k + 1 < s.size()) {
                out.push_back({Token::Other, "'"});
                i = k + 2;
            } else {
                out.push_back({Token::Name, "Q"});
                ++i;
            }
        } else if (c == '\'' || c == '"') {
            std::string text;
            std::size_t k = i + 1;
            for (; k < s.size(); ++k) {
                if (s[k] != static_cast<char>(c)) {
                    text += s[k];
                } else if (k + 1 < s.size() && s[k + 1] == static_cast<char>(c)) {
                    text += s[k++];
                } else {
                    break;
                }
            }
            out.push_back({c == '"' ? Token::Name : Token::Other, c == '"' ? text : "'"});
            i = k + 1;
        } else if (c == '0' && i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && Hex(s[i + 2])) {
            i += 2; // 0x and hex digits: the number ends at the first byte that is no hex digit
            while (i < s.size() && Hex(s[i]))
                ++i;
            out.push_back({Token::Other, "0"});
        } else if (c >= '0' && c <= '9') { // a number ends at the first byte that is no digit, '.' or exponent
            while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.'))
                ++i;
            out.push_back({Token::Other, "0"});
        } else if (Ident(c)) {
            const std::size_t start = i;
            while (i < s.size() && Ident(static_cast<unsigned char>(s[i])))
                ++i;
            out.push_back({Token::Name, Caps(s.substr(start, i - start))});
        } else {
            out.push_back({Token::Other, std::string(1, static_cast<char>(c))});
            ++i;
        }
    }
    return out;
}

bool OwnTable(const Token* t) {
    return t && t->kind == Token::Name &&
           (t->text == "PROGRAM" || t->text == "P" || t->text == "SOKR" || t->text == "REPL");
}

void CheckAllowed(const store::ScriptCommand& cmd) {
    if (cmd.kind != store::ScriptCommand::Kind::Statement) std::abort();
    const std::vector<Token> t = EngineTokens(cmd.sql);
    auto at = [&](std::size_t i) { return i < t.size() ? &t[i] : nullptr; };
    auto is = [&](std::size_t i, std::string_view word) {
        return at(i) && at(i)->kind == Token::Name && at(i)->text == word;
    };
    const bool allowedStart =
        (is(0, "INSERT") && is(1, "INTO") && OwnTable(at(2))) || (is(0, "UPDATE") && OwnTable(at(1))) ||
        (is(0, "UPDATE") && is(1, "OR") && is(2, "INSERT") && is(3, "INTO") && OwnTable(at(4))) ||
        (is(0, "DELETE") && is(1, "FROM") && OwnTable(at(2))) || (is(0, "SET") && is(1, "GENERATOR"));
    if (!allowedStart) std::abort();
    for (const Token& token : t) {
        if (token.kind == Token::Other && token.text == ";") std::abort(); // two statements for the engine
        if (token.kind != Token::Name) continue;
        const std::string caps = Caps(token.text);
        if (caps.starts_with("RDB$") || caps.starts_with("MON$") || caps.starts_with("SEC$")) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string script = orlamo::net::RemoveStateLine(reply);
    if (script.size() > reply.size()) std::abort();
    const std::vector<store::ScriptCommand> commands = store::SplitScript(script);
    const std::optional<store::ServerScriptRefused> refused = store::CheckServerScript(commands);
    if (!refused) {
        for (const store::ScriptCommand& cmd : commands)
            CheckAllowed(cmd);
        return 0;
    }
    // The refusal names one of the commands, by its line and its first words.
    bool named = false;
    for (const store::ScriptCommand& cmd : commands)
        named = named || cmd.line == refused->Line();
    if (!named || refused->FirstWords().empty() || std::string_view(refused->what()).empty()) std::abort();
    return 0;
}
