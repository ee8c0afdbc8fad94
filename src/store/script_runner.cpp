// The script runner over the script splitting core.
#include "store/script_runner.h"

#include "store/script_splitter.h"
#include "store/server_script_policy.h"

#include "platform/w1251_literal.h"

#include <filesystem>
#include <ibase.h>

namespace orlamo::store {

using namespace cp1251::literals;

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
    ForgetStatements();
    boundDb_ = &db;
    boundTx_ = &tx;
    if (!ownDb_) {
        db_ = &db;
        tx_ = &tx;
    }
}

void ScriptRunner::Close() {
    ForgetStatements();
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
    shapes_.clear();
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
        if (!location.empty() && location.front() != '/' && !IsRemoteLocation(location)) {
            std::filesystem::path base =
                baseFolder_.empty() ? std::filesystem::current_path() : std::filesystem::path(baseFolder_);
            location = (base / location).string();
        }
    }
    Close();
    CreateOptions options;
    options.pageSize = cmd.pageSize;
    options.charset = cmd.charset;
    auto db = std::make_unique<Database>(Database::Create(location, user, password, options));
    auto tx = std::make_unique<Transaction>(*db);
    tx->Start();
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
    const std::string& sql = cmd.sql;
    if (!db_ || !tx_) throw StoreError("no database to run the statement in (the script creates none): " + sql);
    tx_->Start();

    // INSERTs of literals of one shape share one prepared statement with the literals as parameters. A failure
    // there is repeated with the statement as written, so that the error raised is the engine's own for it.
    if (std::optional<ParameterizedInsert> p = ParameterizeInsert(sql, cmd.tokens)) {
        auto it = shapes_.find(p->shape);
        if (it == shapes_.end()) {
            std::unique_ptr<Statement> prepared;
            try {
                prepared = std::make_unique<Statement>(*tx_, p->shape);
                if (prepared->ParamCount() != p->values.size()) prepared.reset();
            } catch (const StoreError&) {
                prepared.reset();
            }
            it = shapes_.emplace(p->shape, std::move(prepared)).first;
        }
        if (it->second) {
            try {
                it->second->Execute(p->values);
                return;
            } catch (const StoreError&) {
                // Prepared anew at the next use (it may have been prepared on a connection since lost), and the
                // statement as written runs now.
                shapes_.erase(it);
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

bool ScriptRunner::RaiseGenerators(std::optional<std::int64_t> itemsOf) {
    // Every generator's value and the highest key of its table above it, in one statement (one round trip to a
    // server); the key is looked up by an index range, the value being a variable of the block.
    std::string returns, body;
    if (itemsOf) {
        returns = "H INTEGER, ";
        body = "H = 0;\nif (exists(select 1 from P where DATEKEY = " + std::to_string(*itemsOf) + ")) then H = 1;\n";
    }
    const std::size_t first = itemsOf ? 1 : 0;
    for (std::size_t i = 0; i < kKeyGenerators.size(); ++i) {
        const KeyGenerator& g = kKeyGenerators[i];
        const std::string n = std::to_string(i);
        returns += std::string(i ? ", " : "") + "V" + n + " BIGINT, M" + n + " BIGINT";
        body += "V" + n + " = gen_id(" + std::string(g.generator) + ", 0);\nselect max(ID) from " +
                std::string(g.table) + " where ID > :V" + n + " into :M" + n + ";\n";
    }
    const auto rows = Query(*tx_, "EXECUTE BLOCK RETURNS (" + returns + ") AS BEGIN\n" + body + "SUSPEND;\nEND");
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
    try {
        RunCommands(commands, true);
    } catch (const StoreError&) {
        try {
            RaiseGenerators();
        } catch (const StoreError&) {
            // the script's own failure is the one to report
        }
        throw;
    }
    // A programme's reply must leave at least one item: asked in the statement that raises the generators.
    const bool programme = scope.kind == ServerScriptScope::Kind::Programme;
    const bool hasItems = RaiseGenerators(programme ? std::optional<std::int64_t>(scope.dateKey) : std::nullopt);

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
    try {
        Execute(cmd);
    } catch (const StoreError& e) {
        if (!passOver_ || !passOver_(cmd.sql, e)) throw;
    }
}

void ScriptRunner::RunInsertRun(const std::vector<const ScriptCommand*>& run) {
    // One EXECUTE BLOCK per batch: the INSERTs as written (each literal converts as it does alone), one round trip
    // instead of one per row. A batch that fails is undone whole by the engine and runs again a statement at a
    // time, so that each error is the engine's own for its statement and the pass-over sees it.
    std::size_t at = 0;
    while (at < run.size()) {
        std::string block = "EXECUTE BLOCK AS BEGIN\n";
        std::size_t end = at;
        while (end < run.size() && end - at < kInsertsPerBlock &&
               (end == at || block.size() + run[end]->sql.size() < kInsertBlockBytes)) {
            block += run[end]->sql;
            block += "\n;\n";
            ++end;
        }
        block += "END";
        bool done = false;
        if (end - at > 1) {
            try {
                Execute(block);
                done = true;
            } catch (const StoreError& e) {
                if (IsConnectionLost(e)) throw; // the script's work so far went with the connection
            }
        }
        if (!done)
            for (std::size_t i = at; i < end; ++i)
                RunOne(*run[i]);
        at = end;
    }
}

void ScriptRunner::RunCommands(const std::vector<ScriptCommand>& commands, bool server) {
    // A server's run of plain INSERTs goes to a store on a database server in blocks (see RunInsertRun); into a
    // store beside the program, where a statement costs no round trip, a block gains nothing.
    const bool blocks = server && db_ && IsRemoteLocation(db_->Location());
    std::vector<const ScriptCommand*> inserts;
    auto flush = [&] {
        if (inserts.empty()) return;
        if (inserts.size() == 1)
            RunOne(*inserts.front());
        else
            RunInsertRun(inserts);
        inserts.clear();
    };
    for (const ScriptCommand& cmd : commands) {
        if (blocks && cmd.kind == ScriptCommand::Kind::Statement && !ReadGeneratorSetting(cmd) &&
            ParameterizeInsert(cmd.sql, cmd.tokens)) {
            inserts.push_back(&cmd);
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
                Execute(cmd);
            } catch (const StoreError& e) {
                if (!passOver_ || !passOver_(cmd.sql, e)) throw;
            }
            break;
        }
    }
    flush();
}

} // namespace orlamo::store
