// The script runner: executes a whole SQL script (the creation script, the server's scripts, loaded rule sets)
// statement by statement in one transaction, with the runner commands SET TERM, CREATE DATABASE, COMMIT [WORK]
// and ROLLBACK [WORK]. Stops at the first failing statement and raises its StoreError; what ran before it stays
// in the transaction. Data definitions are committed (retaining) as they run, so the statements after them see
// them. The transaction is started when a statement finds it inactive.
#pragma once

#include "store/database.h"
#include "store/script_effects.h"
#include "store/server_script_policy.h"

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

    // A statement `skip` accepts, asked right before it would run, is left out as if it ran and failed and its
    // failure was passed over: for a statement known to fail so (an announcement of a programme stored already),
    // without the waits its failure would cost.
    void SetSkip(std::function<bool(const struct ScriptCommand& cmd)> skip) { skip_ = std::move(skip); }

    void Run(std::string_view script);
    // A script from the server, the reply to the request `scope` names: checked as a whole against the
    // server-script policy first (a refused command raises ServerScriptRefused and nothing of the script runs),
    // then its statements run as Run() runs them, with two differences:
    // - a generator is never set below the highest key of its table (such a value is raised to that key), and
    //   after the script (whether it ran to its end or failed) a generator left below it is raised too;
    // - a login script's traces are read (ScriptEffects): one that leaves a programme marked downloaded without
    //   its content raises ServerScriptRefused naming it; a table programme's script must leave the programme with
    //   at least one item, or it raises ServerScriptRefused too.
    // The caller rolls back what ran when it raises. For a login script, the transaction must hold no work of its
    // own since its last commit or commit-retaining (see ProgrammesBefore).
    ScriptEffects RunServerScript(std::string_view script, const ServerScriptScope& scope = ServerScriptScope::Login());

    // From now on this runner keeps its prepared statements with `other`'s, which runs on the same connection: a
    // statement prepared for one serves both, in whichever transaction each runs (one runner a claimed download,
    // say, and every claim after it the same statements).
    void ShareStatements(ScriptRunner& other);

    // A statement of the caller's own (never a server's), run in the runner's transaction: prepared once for this
    // runner and those it shares statements with.
    void RunPrepared(const std::string& sql, const Params& params);

    // Commits and closes the connection a CREATE DATABASE opened, and goes back to the borrowed one (if any).
    void Close();

    // The connection and transaction statements run in now (null before a script created one when unbound).
    Database* CurrentDatabase() const { return db_; }
    Transaction* CurrentTransaction() const { return tx_; }

private:
    void CreateDatabase(const struct ScriptCommand& cmd);
    // With `literalsOnly`: whether every command reached so far (the one that failed too) was an INSERT of literals.
    void RunCommands(const std::vector<struct ScriptCommand>& commands, bool server = false,
                     bool* literalsOnly = nullptr);
    void SetGenerator(const GeneratorSetting& setting);
    // Raises every generator to its table's highest key; with `itemsOf`, also tells in the same statement whether
    // that programme has any item (else false).
    bool RaiseGenerators(std::optional<std::int64_t> itemsOf = std::nullopt);
    void Execute(const std::string& sql);
    void Execute(const struct ScriptCommand& cmd);
    void Execute(const struct ScriptCommand& cmd, std::optional<struct ParameterizedInsert> literals);
    void RunOne(const struct ScriptCommand& cmd);
    // Runs a server's run of INSERTs of literals, `rows` their values (taken from them as they go).
    void RunInsertRun(const std::vector<const struct ScriptCommand*>& run,
                      std::vector<struct ParameterizedInsert>& rows);
    // The statement prepared for `sql`, to run in the current transaction; null when it does not prepare.
    Statement* Prepared(const std::string& sql);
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
    std::function<bool(const struct ScriptCommand&)> skip_;
    // Prepared statements by their text (INSERTs of literals by shape, and their blocks); a null entry marks one
    // that does not prepare. They serve every script the runner (and those it shares them with) runs until it is
    // bound anew, a script rolls back or defines data, or it closes.
    using PreparedStatements = std::map<std::string, std::unique_ptr<Statement>, std::less<>>;
    std::shared_ptr<PreparedStatements> statements_ = std::make_shared<PreparedStatements>();
};

} // namespace orlamo::store
