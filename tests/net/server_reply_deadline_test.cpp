// A server script whose statement runs longer than the exchange deadline is cancelled and fails as any failing
// script: nothing of the script stays, the transaction and the store go on.
#include "net/exchange.h"
#include "store/script_runner.h"
#include "sync_fixture.h"

#include <ibase.h>

namespace orlamo::net::testing {
namespace {

using namespace std::chrono_literals;

class ServerReply : public store::testing::StoreTest {};

TEST_F(ServerReply, AServerStatementRunningPastTheExchangeDeadlineFailsAsAFailingScript) {
    for (int i = 0; i < 300; ++i)
        store::Exec(*tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('kept', ?)", {store::Value(i)});
    tx->CommitRetaining();
    const std::chrono::milliseconds old = store::ExchangeDeadline();
    store::SetExchangeDeadline(1s);
    RecordingHost host;
    store::ScriptRunner runner(db, *tx);
    try {
        RunServerReply(*tx, runner,
                       "insert into SOKR (FIND_TYPE, PRIOR) values ('first', 1);\r\n"
                       "insert into SOKR (FIND_TYPE, PRIOR) select 'joined', count(*) "
                       "from SOKR a, SOKR b, SOKR c, SOKR d, SOKR e;\r\n",
                       host, kRequestRules, store::ServerScriptScope::Rules());
        ADD_FAILURE() << "the script ran to its end";
    } catch (const store::StoreError& e) {
        EXPECT_TRUE(e.HasCode(isc_cancelled)) << e.what();
    }
    store::SetExchangeDeadline(old);
    EXPECT_EQ(Column("select count(*) from SOKR where FIND_TYPE <> 'kept'"), (std::vector<std::string>{"0"}));
    store::Exec(*tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('after', 1)");
    tx->Commit();
    tx->Start();
    EXPECT_EQ(Column("select count(*) from SOKR"), (std::vector<std::string>{"301"}));
}

} // namespace
} // namespace orlamo::net::testing
