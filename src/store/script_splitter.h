// Script splitting: the text of an SQL script in, its statements and runner commands out, without a database.
// The script is read once, by the engine's lexer (sql_lexer.h): each command keeps its tokens, which the
// server-script policy and the runner read instead of reading the text again. Terminator ";" at the start; SET TERM
// changes it; terminators inside strings, quoted names and comments do not count; empty statements are dropped; a
// last statement without terminator still counts.
#pragma once

#include "store/sql_lexer.h"
#include "store/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::store {

struct ScriptCommand {
    enum class Kind {
        Statement,      // any other statement, for the engine
        SetTerm,        // SET TERM: `terminator` is the new one (already applied to the statements that follow)
        CreateDatabase, // CREATE DATABASE (or SCHEMA) 'file' [USER 'u'] [PASSWORD 'p'] [PAGE_SIZE n]
                        // [DEFAULT CHARACTER SET cs]
        Commit,         // COMMIT [WORK] [RETAIN]
        Rollback,       // ROLLBACK [WORK]
        Invalid,        // a runner command that cannot be understood: `error` says why
    };
    Kind kind = Kind::Statement;
    std::string sql; // the statement as written, without leading comments, surrounding blanks and terminator
    std::vector<SqlToken> tokens; // the tokens of `sql`, as the engine reads it
    int line = 1;                 // script line on which it starts
    std::string terminator;
    std::string file, user, password, charset;
    int pageSize = 0;
    bool retain = false;
    std::string error;

    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

std::vector<ScriptCommand> SplitScript(std::string_view script);

// An INSERT ... VALUES (...) whose values are all plain literals (quoted strings, whole numbers, NULL), with the
// value list turned into "?" markers: statements of one shape share one prepared statement. The values convert
// to the columns exactly as the literals would. Any other statement gives nothing.
struct ParameterizedInsert {
    std::string shape;
    std::string head; // the statement's text up to and including VALUES
    Params values;
};
std::optional<ParameterizedInsert> ParameterizeInsert(std::string_view sql, const std::vector<SqlToken>& tokens);
std::optional<ParameterizedInsert> ParameterizeInsert(std::string_view sql);

} // namespace orlamo::store
