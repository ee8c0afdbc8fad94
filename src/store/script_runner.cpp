// The script runner over the script splitting core.
#include "store/script_runner.h"

#include "store/insert_blocks.h"
#include "store/script_splitter.h"
#include "store/server_script_policy.h"

#include "platform/w1251_literal.h"

#include <filesystem>
#include <ibase.h>
#include <span>

namespace orlamo::store {

using namespace cp1251::literals;

// Executes the commands the splitter cuts from a script, one after another, in whichever
// connection db_ and tx_ point to. Those two start as the borrowed pair, if any; a CREATE DATABASE
// moves them to a pair the runner owns, and Close commits that pair and moves them back. INSERTs
// of plain literals go through statements kept in shapes_, which are prepared in the current
// transaction and so are dropped before the pair changes, on a rollback and ahead of a data
// definition.
ScriptRunner::ScriptRunner(Database& db, Transaction& tx) {
    Bind(db, tx);
}

ScriptRunner::~ScriptRunner() {
    try {
        Close();
    } catch (const StoreError&) {
        // Destruction cannot report; the connection's own clean-up gives the work up.
    }
}

void ScriptRunner::Bind(Database& db, Transaction& tx) {
    statements_ = std::make_shared<PreparedStatements>();
    boundDb_ = &db;
    boundTx_ = &tx;
    if (!ownDb_) {
        db_ = &db;
        tx_ = &tx;
    }
}

void ScriptRunner::Close() {
    statements_ = std::make_shared<PreparedStatements>();
    if (ownDb_) {
        std::unique_ptr<Transaction> tx = std::move(ownTx_);
        std::unique_ptr<Database> db = std::move(ownDb_);
        db_ = boundDb_;
        tx_ = boundTx_;
        if (tx->Active()) tx->Commit();
        tx.reset();
        db->Detach();
    }
}

void ScriptRunner::ForgetStatements() {
    statements_->clear();
}

void ScriptRunner::ShareStatements(ScriptRunner& other) {
    if (other.db_ != db_) throw StoreError("statements are shared only by runners on one connection");
    statements_ = other.statements_;
}

Statement* ScriptRunner::Prepared(const std::string& sql) {
    constexpr std::size_t kMostKept = 64; // a script's shapes and blocks are few; past this, they are prepared anew
    auto it = statements_->find(sql);
    if (it != statements_->end() && it->second && it->second->PreparedBeforeAttachingAgain()) {
        statements_->erase(it);
        it = statements_->end();
    }
    if (it == statements_->end()) {
        if (statements_->size() >= kMostKept) statements_->clear();
        std::unique_ptr<Statement> prepared;
        try {
            prepared = std::make_unique<Statement>(*tx_, sql);
        } catch (const StoreError& e) {
            if (IsConnectionLost(e)) throw;
        }
        it = statements_->emplace(sql, std::move(prepared)).first;
    }
    if (it->second) it->second->RunIn(*tx_);
    return it->second.get();
}

void ScriptRunner::CreateDatabase(const ScriptCommand& cmd) {
    std::string location, user, password;
    if (target_) {
        location = target_->location;
        user = target_->user;
        password = target_->password;
    } else {
        location = cmd.file;
        user = cmd.user;
        password = cmd.password;
        // A relative name is resolved only here, not for a create target: 'ORB.GDB' with the base
        // folder /data becomes /data/ORB.GDB, while a server location is passed on unchanged.
        if (!location.empty() && location.front() != '/' && !IsRemoteLocation(location)) {
            std::filesystem::path base =
                baseFolder_.empty() ? std::filesystem::current_path() : std::filesystem::path(baseFolder_);
            location = (base / location).string();
        }
    }
    // Commits and closes a database created earlier by this runner; a borrowed transaction is not
    // committed by this.
    Close();
    CreateOptions options;
    options.pageSize = cmd.pageSize;
    options.charset = cmd.charset;
    auto db = std::make_unique<Database>(Database::Create(location, user, password, options));
    auto tx = std::make_unique<Transaction>(*db);
    tx->Start();
    // Ownership moves only after the transaction has started, so a failed creation leaves db_ and
    // tx_ on the borrowed pair, or null.
    ownDb_ = std::move(db);
    ownTx_ = std::move(tx);
    db_ = ownDb_.get();
    tx_ = ownTx_.get();
}

void ScriptRunner::Execute(const std::string& sql) {
    if (!db_ || !tx_) throw StoreError("no database to run the statement in (the script creates none): " + sql);
    tx_->Start();
    Statement stmt(*tx_, sql);
    const bool ddl = stmt.Type() == isc_info_sql_stmt_ddl;
    if (ddl) ForgetStatements(); // prepared statements must not hold on to what the definition changes
    stmt.Execute();
    if (ddl) tx_->CommitRetaining();
}

void ScriptRunner::Execute(const ScriptCommand& cmd) {
    Execute(cmd, ParameterizeInsert(cmd.sql, cmd.tokens));
}

void ScriptRunner::Execute(const ScriptCommand& cmd, std::optional<ParameterizedInsert> p) {
    const std::string& sql = cmd.sql;
    if (!db_ || !tx_) throw StoreError("no database to run the statement in (the script creates none): " + sql);
    tx_->Start();

    // INSERTs of literals of one shape share one prepared statement with the literals as parameters. A failure
    // there is repeated with the statement as written, so that the error raised is the engine's own for it.
    if (p) {
        Statement* prepared = Prepared(p->shape);
        if (prepared && prepared->ParamCount() == p->values.size()) {
            try {
                prepared->Execute(p->values);
                return;
            } catch (const StoreError& e) {
                if (IsConnectionLost(e)) throw; // the script's work so far went with the connection
                // Prepared anew at the next use, and the statement as written runs now.
                statements_->erase(p->shape);
            }
        }
    }
    Execute(sql);
}

namespace {

// "Ответ сервера отклонён: <what>. Из этого ответа в базу ничего не записано."
ServerScriptRefused RefusedReply(const std::string& what, const std::string& named) {
    return ServerScriptRefused(std::string("Ответ сервера отклонён: "_w1251) + what +
                                   std::string(". Из этого ответа в базу ничего не записано."_w1251),
                               named, 0);
}

// The highest key of a generator's table at or above `from`, if any (an index range, not a pass over the table).
std::optional<std::int64_t> HighestKeyFrom(Transaction& tx, const KeyGenerator& g, std::int64_t from) {
    const auto rows = Query(tx, "select max(ID) from " + std::string(g.table) + " where ID > ?", {Value(from)});
    if (rows.empty() || rows[0][0].IsNull()) return std::nullopt;
    return rows[0][0].AsInt();
}

} // namespace

// A generator is moved by drawing the difference (gen_id with a step): a data statement, so the transaction, its
// savepoints and its number go on (SET GENERATOR is a data definition, which the runner commits).
static void MoveGenerator(Transaction& tx, const KeyGenerator& g, std::int64_t target) {
    const std::string name(g.generator);
    const std::int64_t now = Query(tx, "select gen_id(" + name + ", 0) from RDB$DATABASE").at(0)[0].AsInt();
    if (target != now) Query(tx, "select gen_id(" + name + ", " + std::to_string(target - now) + ") from RDB$DATABASE");
}

void ScriptRunner::SetGenerator(const GeneratorSetting& setting) {
    tx_->Start();
    std::int64_t value = setting.value;
    if (const auto highest = HighestKeyFrom(*tx_, *setting.generator, value)) value = *highest;
    MoveGenerator(*tx_, *setting.generator, value);
}

void ScriptRunner::RunPrepared(const std::string& sql, const Params& params) {
    if (!db_ || !tx_) throw StoreError("no database to run the statement in: " + sql);
    tx_->Start();
    Statement* prepared = Prepared(sql);
    if (!prepared) {
        Exec(*tx_, sql, params); // raises the engine's own reason
        return;
    }
    prepared->Execute(params);
}

bool ScriptRunner::RaiseGenerators(std::optional<std::int64_t> itemsOf) {
    // Every generator's value and the highest key of its table above it, in one statement prepared once (one round
    // trip to a server); the key is looked up by an index range, the value being a variable of the block.
    std::string returns, body;
    if (itemsOf) {
        returns = "H INTEGER, ";
        body = "H = 0;\nif (exists(select 1 from P where DATEKEY = :K)) then H = 1;\n";
    }
    const std::size_t first = itemsOf ? 1 : 0;
    for (std::size_t i = 0; i < kKeyGenerators.size(); ++i) {
        const KeyGenerator& g = kKeyGenerators[i];
        const std::string n = std::to_string(i);
        returns += std::string(i ? ", " : "") + "V" + n + " BIGINT, M" + n + " BIGINT";
        body += "V" + n + " = gen_id(" + std::string(g.generator) + ", 0);\nselect max(ID) from " +
                std::string(g.table) + " where ID > :V" + n + " into :M" + n + ";\n";
    }
    const std::string sql = std::string("EXECUTE BLOCK ") + (itemsOf ? "(K BIGINT = ?) " : "") + "RETURNS (" + returns +
                            ") AS BEGIN\n" + body + "SUSPEND;\nEND";
    const Params params = itemsOf ? Params{Value(*itemsOf)} : Params{};
    Statement* prepared = Prepared(sql);
    const auto rows = prepared ? prepared->Query(params) : Query(*tx_, sql, params);
    for (std::size_t i = 0; i < kKeyGenerators.size(); ++i) {
        const Value& highest = rows.at(0)[first + 2 * i + 1];
        if (!highest.IsNull()) MoveGenerator(*tx_, kKeyGenerators[i], highest.AsInt());
    }
    return itemsOf && rows.at(0)[0].AsInt() == 1;
}

ScriptEffects ScriptRunner::RunServerScript(std::string_view script, const ServerScriptScope& scope) {
    const std::vector<ScriptCommand> commands = SplitScript(script);
    if (std::optional<ServerScriptRefused> refused = CheckServerScript(commands, scope)) throw *refused;
    if (!db_ || !tx_) throw StoreError("no database to run the server's script in");
    tx_->Start();
    std::optional<ProgrammesBefore> before;
    if (scope.kind == ServerScriptScope::Kind::Login) {
        bool items = false;
        for (const ScriptCommand& cmd : commands)
            items = items || WritesItems(cmd);
        before.emplace(*tx_, items);
    }
    // A programme's items of literals only (as the service sends them): no value can move a generator, and each
    // statement, the policy has seen, inserts one item of the programme; so when every one of them runs, and
    // none is passed over, the programme has its items, and there is nothing to raise or to ask.
    const bool programme = scope.kind == ServerScriptScope::Kind::Programme;
    const bool trusted = programme && !passOver_ && !skip_;
    bool literals = false; // every statement that ran, or failed, was an INSERT of literals
    try {
        RunCommands(commands, true, &literals);
    } catch (const StoreError&) {
        try {
            if (!trusted || !literals) RaiseGenerators();
        } catch (const StoreError&) {
            // the script's own failure is the one to report
        }
        throw;
    }
    // Otherwise a programme's reply must leave at least one item: asked in the statement that raises the generators.
    const bool hasItems =
        (trusted && literals) || RaiseGenerators(programme ? std::optional<std::int64_t>(scope.dateKey) : std::nullopt);

    ScriptEffects effects;
    if (before) {
        effects = before->After(*tx_);
        if (!effects.incomplete.empty()) {
            const ProgrammeNote& p = effects.incomplete.front();
            throw RefusedReply(std::string("сценарий отметил программу "_w1251) + Described(p) +
                                   std::string(" загруженной без её содержания"_w1251),
                               p.chenelId);
        }
    } else if (programme && !hasItems) {
        throw RefusedReply(std::string("в программе "_w1251) + std::to_string(scope.dateKey) +
                               std::string(" нет ни одной строки"_w1251),
                           std::to_string(scope.dateKey));
    }
    return effects;
}

void ScriptRunner::Run(std::string_view script) {
    RunCommands(SplitScript(script));
}

void ScriptRunner::RunOne(const ScriptCommand& cmd) {
    if (skip_ && skip_(cmd)) return;
    try {
        Execute(cmd);
    } catch (const StoreError& e) {
        if (!passOver_ || !passOver_(cmd.sql, e)) throw;
    }
}

void ScriptRunner::RunInsertRun(const std::vector<const ScriptCommand*>& run, std::vector<ParameterizedInsert>& rows) {
    // The rows of each shape go as blocks (see NextInsertBlock): prepared once, one round trip a block instead of
    // one a row, and no statement text for the server to compile again. A block that fails is undone whole by the
    // engine and its rows run again a statement at a time, so that each error is the engine's own for its statement
    // and the pass-over sees it.
    std::vector<Params*> values;
    values.reserve(rows.size());
    for (ParameterizedInsert& r : rows)
        values.push_back(&r.values);
    std::size_t at = 0;
    while (at < run.size()) {
        std::size_t end = at + 1;
        while (end < run.size() && rows[end].shape == rows[at].shape)
            ++end;
        const std::span<Params* const> shape(values.data() + at, end - at);
        for (std::size_t i = 0; i < shape.size();) {
            const InsertBlock block = NextInsertBlock(rows[at].head, shape.subspan(i));
            bool done = false;
            if (!block.sql.empty()) {
                if (Statement* prepared = Prepared(block.sql)) {
                    try {
                        prepared->Execute(block.params);
                        done = true;
                    } catch (const StoreError& e) {
                        if (IsConnectionLost(e)) throw; // the script's work so far went with the connection
                    }
                }
            }
            if (!done)
                for (std::size_t k = i; k < i + block.rows; ++k)
                    RunOne(*run[at + k]);
            i += block.rows;
        }
        at = end;
    }
}

void ScriptRunner::RunCommands(const std::vector<ScriptCommand>& commands, bool server, bool* literalsOnly) {
    // A server's run of plain INSERTs goes to a store on a database server in blocks (see RunInsertRun); into a
    // store beside the program, where a statement costs no round trip, a block gains nothing.
    const bool blocks = server && db_ && IsRemoteLocation(db_->Location());
    std::vector<const ScriptCommand*> inserts;
    std::vector<ParameterizedInsert> rows;
    auto flush = [&] {
        if (inserts.empty()) return;
        if (inserts.size() == 1)
            RunOne(*inserts.front());
        else
            RunInsertRun(inserts, rows);
        inserts.clear();
        rows.clear();
    };
    if (literalsOnly) *literalsOnly = !commands.empty();
    for (const ScriptCommand& cmd : commands) {
        if (skip_ && cmd.kind == ScriptCommand::Kind::Statement && skip_(cmd)) continue;
        std::optional<ParameterizedInsert> p;
        if (cmd.kind == ScriptCommand::Kind::Statement) p = ParameterizeInsert(cmd.sql, cmd.tokens);
        if (literalsOnly && !p) *literalsOnly = false;
        if (blocks && p) {
            inserts.push_back(&cmd);
            rows.push_back(std::move(*p));
            continue;
        }
        flush();
        switch (cmd.kind) {
        case ScriptCommand::Kind::SetTerm:
            break;
        case ScriptCommand::Kind::Invalid:
            throw StoreError(cmd.error);
        case ScriptCommand::Kind::CreateDatabase:
            CreateDatabase(cmd);
            break;
        case ScriptCommand::Kind::Commit:
            if (!tx_) throw StoreError("no database to commit (the script creates none)");
            if (cmd.retain) {
                tx_->Start();
                tx_->CommitRetaining();
            } else {
                if (tx_->Active()) tx_->Commit();
                tx_->Start();
            }
            break;
        case ScriptCommand::Kind::Rollback:
            if (!tx_) throw StoreError("no database to roll back (the script creates none)");
            ForgetStatements();
            tx_->Rollback();
            tx_->Start();
            break;
        case ScriptCommand::Kind::Statement:
            try {
                if (server) {
                    if (const std::optional<GeneratorSetting> g = ReadGeneratorSetting(cmd)) {
                        SetGenerator(*g);
                        break;
                    }
                }
                Execute(cmd, std::move(p));
            } catch (const StoreError& e) {
                if (!passOver_ || !passOver_(cmd.sql, e)) throw;
            }
            break;
        }
    }
    flush();
}

} // namespace orlamo::store
