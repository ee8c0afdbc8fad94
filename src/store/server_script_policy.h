// What a script sent by the server may do to the store: insert, update and delete rows of the store's own four
// tables (PROGRAM, P, SOKR, REPL) and set the store's two generators. Everything else is refused before anything
// of the script runs: other files (CREATE DATABASE, CONNECT), transaction control (COMMIT, ROLLBACK, SET
// TRANSACTION), SET TERM, data definitions, grants, running code (EXECUTE ...), and any statement that names a
// system table (RDB$..., MON$...).
#pragma once

#include "store/script_splitter.h"
#include "store/store_error.h"

#include <optional>
#include <string>
#include <vector>

namespace orlamo::store {

// A server script refused by the policy; what() is the user's message (Windows-1251), naming the statement.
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
std::optional<ServerScriptRefused> CheckServerScript(const std::vector<ScriptCommand>& commands);

} // namespace orlamo::store
