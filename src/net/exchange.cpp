// The exchange every caller makes, and the running of the scripts its replies bring.
#include "net/exchange.h"

#include "store/database.h"
#include "store/script_runner.h"
#include "store/server_script_policy.h"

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

void RunServerReply(store::Transaction& tx, store::ScriptRunner& runner, const std::string& script, Ui& ui,
                    std::string_view request) {
    store::Savepoint point(tx);
    const store::StatementDeadline deadline(tx);
    try {
        runner.RunServerScript(script);
    } catch (const store::ServerScriptRefused& e) {
        ui.StatusLine(std::string("Ответ сервера на запрос \""_w1251) + std::string(request) +
                      std::string("\" отклонён: "_w1251) + e.FirstWords());
        throw;
    }
    point.Release();
}

DefaultRulesOutcome StoreDefaultRules(store::Database& db, store::Transaction& tx, TConnectHTTP& http, Ui& ui) {
    const Exchanged rules = Exchange(http, ui, "sokr");
    if (rules.result == kResultNetworkFailure) return DefaultRulesOutcome::Unreachable;
    if (rules.result == kResultHttpFailure) return DefaultRulesOutcome::Failed;
    if (rules.payload.empty()) return DefaultRulesOutcome::NothingCame;
    store::ScriptRunner runner(db, tx);
    RunServerReply(tx, runner, rules.payload, ui, "sokr");
    tx.Commit();
    tx.Start();
    return DefaultRulesOutcome::Stored;
}

} // namespace orlamo::net
