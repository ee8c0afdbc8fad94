// The script runner: executes a whole SQL script (the creation script, the server's scripts, loaded rule sets)
// statement by statement in one transaction, with the runner commands SET TERM, CREATE DATABASE, COMMIT [WORK]
// and ROLLBACK [WORK]. Stops at the first failing statement and raises its StoreError; what ran before it stays
// in the transaction. Data definitions are committed (retaining) as they run, so the statements after them see
// them. The transaction is started when a statement finds it inactive.
#pragma once

#include "store/database.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::store {

// What a CREATE DATABASE of a script creates when the caller decides it instead of the script.
struct CreateTarget {
    std::string location;
    std::string user;
    std::string password;
};

class ScriptRunner {
public:
    ScriptRunner() = default; // bound to nothing: a script must create its database before anything else
    ScriptRunner(Database& db, Transaction& tx);
    ~ScriptRunner(); // closes a connection the runner opened (see Close)
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Borrows a connection and its transaction; they must outlive the runner's use of them.
    void Bind(Database& db, Transaction& tx);

    // A CREATE DATABASE runs as follows: with a create target, the target's location, user and password replace
    // those the statement names; otherwise the statement's own, a relative file name being taken inside the base
    // folder (the current folder when none is set). Either way an existing file is never overwritten.
    void SetCreateTarget(CreateTarget target) { target_ = std::move(target); }
    void SetBaseFolder(std::string folder) { baseFolder_ = std::move(folder); }

    // A statement whose failure `passOver` accepts is left out and the script goes on (the engine has undone the
    // statement's own work: a statement is all or nothing); unset, the first failure ends the script.
    void SetPassOver(std::function<bool(std::string_view sql, const StoreError& failure)> passOver) {
        passOver_ = std::move(passOver);
    }

    void Run(std::string_view script);
    // A script from the server: checked as a whole against the server-script policy first (a refused command
    // raises ServerScriptRefused and nothing of the script runs), then its statements run as Run() runs them.
    void RunServerScript(std::string_view script);

    // Commits and closes the connection a CREATE DATABASE opened, and goes back to the borrowed one (if any).
    void Close();

    // The connection and transaction statements run in now (null before a script created one when unbound).
    Database* CurrentDatabase() const { return db_; }
    Transaction* CurrentTransaction() const { return tx_; }

private:
    void CreateDatabase(const struct ScriptCommand& cmd);
    void RunCommands(const std::vector<struct ScriptCommand>& commands);
    void Execute(const std::string& sql);
    void ForgetStatements();

    Database* boundDb_ = nullptr;
    Transaction* boundTx_ = nullptr;
    Database* db_ = nullptr;
    Transaction* tx_ = nullptr;
    std::unique_ptr<Database> ownDb_;
    std::unique_ptr<Transaction> ownTx_;
    std::optional<CreateTarget> target_;
    std::string baseFolder_;
    std::function<bool(std::string_view, const StoreError&)> passOver_;
    // Prepared statements by shape for INSERTs of literals; a null entry marks a shape that does not prepare. They
    // serve every script the runner runs until it is bound anew, a script rolls back or defines data, or it closes.
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> shapes_;
};

} // namespace orlamo::store
