// What a script sent by the server may do to the store, by the request it answers:
// - the login reply: insert, update (UPDATE OR INSERT too) and delete rows of the store's own four tables
//   (PROGRAM, P, SOKR, REPL) and set the store's two generators;
// - the rules reply ("sokr", and the rules window's restore): the same on SOKR and its generator only;
// - a table programme's items ("getprogram" of programme K): INSERT INTO P of rows whose DATEKEY is the literal K,
//   nothing else.
// Everything else is refused before anything of the script runs: other files (CREATE DATABASE, CONNECT),
// transaction control (COMMIT, ROLLBACK, SET TRANSACTION), SET TERM, data definitions, grants, running code
// (EXECUTE ...), and any statement that names system, monitoring or security data (RDB$..., MON$..., SEC$...).
// The policy reads the tokens the splitter read (the engine's own reading, sql_lexer.h).
#pragma once

#include "store/script_splitter.h"
#include "store/store_error.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::store {

// The request whose reply a server script is.
struct ServerScriptScope {
    enum class Kind { Login, Rules, Programme };
    Kind kind = Kind::Login;
    std::int64_t dateKey = 0; // Programme: the programme the script fills

    static ServerScriptScope Login() { return {Kind::Login, 0}; }
    static ServerScriptScope Rules() { return {Kind::Rules, 0}; }
    static ServerScriptScope Programme(std::int64_t key) { return {Kind::Programme, key}; }
};

// A server script refused by the policy or by a check after it ran; what() is the user's message (Windows-1251),
// naming the statement or the programme.
class ServerScriptRefused : public StoreError {
public:
    ServerScriptRefused(const std::string& message, std::string firstWords, int line)
        : StoreError(message), firstWords_(std::move(firstWords)), line_(line) {}
    const std::string& FirstWords() const { return firstWords_; }
    int Line() const { return line_; }

private:
    std::string firstWords_;
    int line_;
};

// The first refused command of a split script, as the error to raise; nullopt when every command is allowed.
std::optional<ServerScriptRefused> CheckServerScript(const std::vector<ScriptCommand>& commands,
                                                     const ServerScriptScope& scope = ServerScriptScope::Login());

// The store's generators and the tables whose keys they draw.
struct KeyGenerator {
    std::string_view generator;
    std::string_view table;
};
inline constexpr std::array<KeyGenerator, 2> kKeyGenerators = {{{"GEN_P_ID", "P"}, {"GEN_SOKR_ID", "SOKR"}}};

// SET GENERATOR <one of kKeyGenerators> TO <value>, as the policy lets it through: which one, and the value.
struct GeneratorSetting {
    const KeyGenerator* generator;
    std::int64_t value;
};
std::optional<GeneratorSetting> ReadGeneratorSetting(const ScriptCommand& cmd);

// INSERT INTO PROGRAM [(columns)] VALUES (values) whose DATEKEY is a whole number (an announcement): that number.
std::optional<std::int64_t> AnnouncedKey(const ScriptCommand& cmd);

// The statement writes into P (INSERT, UPDATE, UPDATE OR INSERT or DELETE with P as its target).
bool WritesItems(const ScriptCommand& cmd);

} // namespace orlamo::store
