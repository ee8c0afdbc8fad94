// The exchange every caller makes, and the running of the scripts its replies bring.
#include "net/exchange.h"

#include "store/database.h"
#include "store/script_runner.h"
#include "store/server_script_policy.h"

#include <optional>

namespace orlamo::net {

std::string UnreachableMessage(std::string_view host) {
    return std::string("Сервер: ["_w1251) + std::string(host) +
           std::string("] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."_w1251);
}

Exchanged Exchange(TConnectHTTP& http, Ui& ui, std::string_view request, std::string_view dkey) {
    http.Request = request;
    http.DKey = dkey;
    Exchanged out;
    out.result = http.Execute();
    out.payload = http.Reply;
    if (out.result == kResultNetworkFailure) ui.Tell(UnreachableMessage(http.Host), kUnreachableCaption);
    return out;
}

namespace {

// "«<channel>» вариант - <variant>, эфир с <date> (<status>)"
std::string Named(const store::ProgrammeNote& p) {
    return store::Described(p) + " (" + p.status + ")";
}

} // namespace

void RunServerReply(store::Transaction& tx, store::ScriptRunner& runner, const std::string& script, Ui& ui,
                    std::string_view request, const store::ServerScriptScope& scope, ReplyUndo undo) {
    tx.Start();
    if (scope.kind == store::ServerScriptScope::Kind::Login) tx.CommitRetaining();
    std::optional<store::Savepoint> point;
    // Taken after the commit-retaining, so it covers the script's work alone.
    if (undo == ReplyUndo::ToSavepoint) point.emplace(tx);
    const store::StatementDeadline deadline(tx);
    // Declared outside the try block because the notes are read after it, once the script has
    // succeeded.
    store::ScriptEffects effects;
    try {
        effects = runner.RunServerScript(script, scope);
    } catch (const store::ServerScriptRefused& e) {
        // Only a refusal is logged here; other failures pass straight through. Rethrowing keeps
        // the caller from reaching its commit.
        ui.StatusLine(RefusedReplyLine(request, e.FirstWords()));
        throw;
    }
    // Reached only when the script succeeded. The status lines follow it, so they never name a
    // programme from a script that failed.
    if (point) point->Release();
    for (const store::ProgrammeNote& p : effects.deleted)
        ui.StatusLine(std::string("Сценарий сервера удалил программу "_w1251) + Named(p) + ".");
    for (const store::ProgrammeNote& p : effects.changed)
        ui.StatusLine(std::string("Сценарий сервера изменил программу "_w1251) + Named(p) + ".");
}

DefaultRulesOutcome StoreDefaultRules(store::Database& db, store::Transaction& tx, TConnectHTTP& http, Ui& ui) {
    const Exchanged rules = Exchange(http, ui, kRequestRules);
    // Must come before the Failed() test, which is also true for a network failure and would hide
    // the Unreachable outcome.
    if (rules.result == kResultNetworkFailure) return DefaultRulesOutcome::Unreachable;
    if (rules.Failed()) return DefaultRulesOutcome::Failed;
    // Returns before any script runs, so the caller's transaction is left as it was.
    if (rules.payload.empty()) return DefaultRulesOutcome::NothingCame;
    store::ScriptRunner runner(db, tx);
    RunServerReply(tx, runner, rules.payload, ui, kRequestRules, store::ServerScriptScope::Rules());
    // Skipped when RunServerReply throws, so rules that failed are not committed here.
    tx.Commit();
    // Leaves the transaction started again for the caller: Synchronisation goes on to query the
    // announced programmes in the same one.
    tx.Start();
    return DefaultRulesOutcome::Stored;
}

} // namespace orlamo::net
