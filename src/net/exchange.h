// One exchange with the service, as every caller makes it: a request kind and its data go out, the result and the
// reply's payload come back. A server that cannot be reached is told here, once, with the "unreachable" message;
// the exchange object itself shows the server's messages and the proxy and HTTP failures. The server scripts that
// replies carry are run here too, all or nothing, with a refused one named in the status log.
#pragma once

#include "net/connect_http.h"
#include "net/http_message.h"
#include "net/ui.h"
#include "platform/w1251_literal.h"
#include "store/server_script_policy.h"

#include <string>
#include <string_view>

namespace orlamo::store {
class Database;
class ScriptRunner;
class Transaction;
} // namespace orlamo::store

namespace orlamo::net {

using namespace cp1251::literals;

inline constexpr std::string_view kUnreachableCaption = "Нет соединения с сервером!"_w1251;

// "Сервер: [" + host + "] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."
std::string UnreachableMessage(std::string_view host);

struct Exchanged {
    int result = kResultNoPayload; // kResultPayload, kResultNewVersion, kResultNoPayload or a failure
    std::string payload;           // what the exchange left in Reply, copied at once: a message box shown later
                                   // may let another exchange run on the same object
    // The network, the proxy or HTTP failed, or the reply came broken (cut, or its framing unreadable): nothing of
    // it may be stored.
    bool Failed() const {
        return result == kResultNetworkFailure || result == kResultHttpFailure || result == kResultBrokenReply;
    }
};

// Sets the exchange's Request and DKey, runs it and tells the unreachable message on a network failure.
// Throws what Execute throws (a proxy port that is no number).
Exchanged Exchange(TConnectHTTP& http, Ui& ui, std::string_view request, std::string_view dkey = {});

// Runs a script that came with the reply to `request` through the runner's server-script mode, confined to what
// a reply to that request may write (`scope`), all or nothing: a statement that fails or is refused leaves nothing
// of the script behind, and a refusal is also written to the status log ("Ответ сервера на запрос "<request>"
// отклонён: <first words>"). The failure propagates. A login script starts on a commit-retaining of the
// transaction (its traces are read apart from the desk's own work); every downloaded or exported programme it
// deleted or changed is named in the status log. Each of its statements waits no longer than the exchange deadline
// (store::StatementDeadline): one that runs longer is cancelled and fails as any failing statement.
// In a transaction that holds this work alone and ends with a rollback on any failure (ReplyUndo::WithTransaction)
// the script runs without a savepoint of its own: the transaction is all or nothing already, and a store on a
// server is spared two round trips.
enum class ReplyUndo { ToSavepoint, WithTransaction };
void RunServerReply(store::Transaction& tx, store::ScriptRunner& runner, const std::string& script, Ui& ui,
                    std::string_view request, const store::ServerScriptScope& scope,
                    ReplyUndo undo = ReplyUndo::ToSavepoint);

enum class DefaultRulesOutcome {
    Stored,      // the rule set came and is stored and committed
    NothingCame, // an empty payload: nothing stored
    Unreachable, // told
    Failed,      // a proxy or HTTP failure, shown by the exchange, or a broken reply, in the status log
};

// Fetches the service's default abbreviation rules ("sokr") and stores them whole, committing them.
DefaultRulesOutcome StoreDefaultRules(store::Database& db, store::Transaction& tx, TConnectHTTP& http, Ui& ui);

} // namespace orlamo::net
