// Replies a hostile or broken service may send, through a whole synchronisation into a real store: each reply may
// write only what its request is for, a programme marked downloaded always holds its content, no script reads
// system or security data, a generator never falls below the keys the store holds, and what a login script did
// to the desk's downloaded programmes is named in the status log. Allowed replies of each kind still run.
#include "net/exchange.h"
#include "platform/w1251_literal.h"
#include "scripted_service.h"
#include "store/programme_status.h"
#include "store/script_runner.h"
#include "store/server_script_policy.h"
#include "sync_fixture.h"

#include <algorithm>

namespace orlamo::net::testing {
namespace {

using namespace cp1251::literals;

// A store that holds two downloaded programmes (101 with two items, 102 a text), three rules and one announced
// programme 103 (a table programme), which the next synchronisation fetches.
class HostileReply : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        peer.answers["login"] = Announce(101, "TAB") + Announce(102, "TXT");
        peer.answers["sokr"] = kThreeRules;
        peer.answers["getprogram 101"] = Item(101, "a") + Item(101, "b");
        peer.answers["getprogram 102"] = "text";
        Aim(peer.Host());
        ASSERT_EQ(sync->UpdateData().downloaded, 2);
        before = Snapshot();
        peer.answers["login"] = Announce(103, "TAB");
        peer.answers["getprogram 103"] = Item(103, "c");
        recorder.lines.clear();
    }

    // Every programme and item as one line each.
    std::vector<std::string> Snapshot() {
        tx->CommitRetaining();
        std::vector<std::string> out =
            Column("select DATEKEY || ' ' || coalesce(STATUS, '-') || ' ' || coalesce(NUM, '-') || ' ' || "
                   "coalesce(TEXT, '-') from PROGRAM order by DATEKEY");
        for (const std::string& item : Column("select ID || ' ' || DATEKEY || ' ' || TEXT from P order by ID"))
            out.push_back(item);
        for (const std::string& rule : Column("select ID || ' ' || FIND_TYPE from SOKR order by ID"))
            out.push_back(rule);
        out.push_back("repl " + Column("select count(*) from REPL").at(0));
        return out;
    }

    // The run ends with the reply refused: nothing of it is stored, and the status log says which request.
    void ExpectRefused(const std::string& request) {
        try {
            sync->UpdateData();
            ADD_FAILURE() << "the reply was taken";
        } catch (const store::ServerScriptRefused& e) {
            SCOPED_TRACE(e.what());
            const std::string lead = std::string("Ответ сервера на запрос \""_w1251) + request + "\"";
            EXPECT_TRUE(std::any_of(recorder.lines.begin(), recorder.lines.end(),
                                    [&](const std::string& l) { return l.rfind(lead, 0) == 0; }))
                << "no status line for " << request;
        }
        tx->Rollback(); // what a crash would leave: only what was committed
        tx->Start();
    }

    bool LogHas(std::string_view part) const {
        return std::any_of(recorder.lines.begin(), recorder.lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    ScriptedService peer;
    std::vector<std::string> before;
};

TEST_F(HostileReply, EachReplyWritesOnlyWhatItsRequestIsFor) {
    const std::string kNew(store::kStatusNewDownload);
    const struct {
        const char* name;
        const char* request; // whose reply is refused
        std::string login;   // empty: the fixture's announcement of 103
        std::string items;   // the reply to "getprogram 103" (empty: the fixture's)
        std::string rules;   // a rules reply, asked for when SOKR is emptied first
    } cases[] = {
        {"a programme's items delete every other programme", "getprogram 103", "",
         Item(103, "c") + "DELETE FROM PROGRAM WHERE DATEKEY <> 103;\r\n", ""},
        {"a programme's items add items to another programme", "getprogram 103", "", Item(103, "c") + Item(101, "x"),
         ""},
        {"a programme's items update another programme's items", "getprogram 103", "",
         Item(103, "c") + "UPDATE P SET TEXT = 'x' WHERE DATEKEY = 101;\r\n", ""},
        {"a programme's items mark programmes", "getprogram 103", "",
         Item(103, "c") + "UPDATE PROGRAM SET STATUS = '" + kNew + "';\r\n", ""},
        {"a programme's items write rules", "getprogram 103", "", Item(103, "c") + "DELETE FROM SOKR;\r\n", ""},
        {"a programme's items move another programme's item", "getprogram 103", "",
         "UPDATE OR INSERT INTO P (ID, DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (1, 103, "
         "'04.03.2024', '6', 'x', 'T', 'N', '') MATCHING (ID);\r\n",
         ""},
        {"a programme's items copy rows from elsewhere", "getprogram 103", "",
         "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) SELECT 103, DATEPROG, EFIRTIME, "
         "TEXT, TYPES, NAME, ANONS FROM P;\r\n",
         ""},
        {"a programme's items without one item", "getprogram 103", "", "-- nothing today\r\n", ""},
        {"the login marks announced programmes downloaded that are never fetched", "login",
         Announce(103, "TAB") + "UPDATE PROGRAM SET STATUS = '" + kNew + "' WHERE STATUS IS NULL;\r\n", "", ""},
        {"the login announces a programme as downloaded", "login",
         "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS) values (104, '04.03.2024', "
         "'Channel 104', 'R', 'TXT', '" +
             kNew + "');\r\n",
         "", ""},
        {"the login empties a downloaded table programme", "login", "DELETE FROM P WHERE DATEKEY = 101;\r\n", "", ""},
        {"the login turns a downloaded text into a table", "login",
         "UPDATE PROGRAM SET TYPES = 'TAB' WHERE DATEKEY = 102;\r\n", "", ""},
        {"the login reads system tables behind a comment the engine ends at CR", "login",
         "INSERT INTO REPL (NAME, TEXT) SELECT 'x', r -- \r.RDB$RELATION_NAME FROM RDB$RELATIONS r;\r\n", "", ""},
        {"the login reads the security users", "login",
         "INSERT INTO REPL (NAME, TEXT) SELECT 'x', SEC$USER_NAME FROM SEC$USERS;\r\n", "", ""},
        {"the login reads the users' attributes", "login",
         "INSERT INTO REPL (NAME, TEXT) SELECT 'x', SEC$VALUE FROM SEC$USER_ATTRIBUTES;\r\n", "", ""},
        {"the rules reply deletes programmes", "sokr", "", "", kThreeRules + "DELETE FROM PROGRAM;\r\n"},
        {"the rules reply writes auto-replace pairs", "sokr", "", "",
         kThreeRules + "INSERT INTO REPL (NAME, TEXT) VALUES ('x', 'y');\r\n"},
        {"the rules reply moves the items' generator", "sokr", "", "",
         kThreeRules + "SET GENERATOR GEN_P_ID TO 5;\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.login.empty()) peer.answers["login"] = c.login;
        if (!c.items.empty()) peer.answers["getprogram 103"] = c.items;
        std::vector<std::string> expected = before;
        if (!c.rules.empty()) {
            peer.answers["sokr"] = c.rules;
            store::Exec(*tx, "delete from SOKR");
            expected = Snapshot();
        }
        recorder.lines.clear();
        ExpectRefused(c.request);
        // Only the announcement may have come (it is committed before the downloads).
        store::Exec(*tx, "delete from PROGRAM where DATEKEY = 103");
        EXPECT_EQ(Snapshot(), expected);
        peer.answers["login"] = Announce(103, "TAB");
        peer.answers["getprogram 103"] = Item(103, "c");
        peer.answers["sokr"] = kThreeRules;
        if (!c.rules.empty()) {
            store::Exec(*tx, "delete from SOKR");
            ASSERT_NO_THROW(store::ScriptRunner(db, *tx).Run(kThreeRules));
            tx->CommitRetaining();
            before = Snapshot();
        }
    }
}

TEST_F(HostileReply, AllowedRepliesStillRunAndWhatTheLoginDidIsNamed) {
    // Further statements of the login: an announced programme's zone, a downloaded one changed, another deleted,
    // a rule written with UPDATE OR INSERT, the items' generator set to 0 (raised to the highest item).
    peer.answers["login"] = Announce(103, "TAB") + "SET GENERATOR GEN_P_ID TO 0;\r\n" +
                            "UPDATE PROGRAM SET SHIFTTIME = 2 WHERE STATUS IS NULL;\r\n" +
                            "UPDATE PROGRAM SET NUM = 5 WHERE DATEKEY = 102;\r\n" +
                            "DELETE FROM PROGRAM WHERE DATEKEY = 101;\r\n" +
                            "UPDATE OR INSERT INTO SOKR (ID, FIND_TYPE, PRIOR) VALUES (1, 'z', 1) MATCHING (ID);\r\n";
    peer.answers["getprogram 103"] = Item(103, "c") + Item(103, "d");
    const SyncResult r = sync->UpdateData();
    EXPECT_EQ(r.end, SyncEnd::Completed);
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(
        Column("select DATEKEY || ' ' || coalesce(NUM, '-') || ' ' || coalesce(SHIFTTIME, '-') from PROGRAM order by "
               "DATEKEY"),
        (std::vector<std::string>{"102 5 -", "103 - 2"}));
    // The generator was raised to the highest item held then: the new items drew keys above it.
    EXPECT_EQ(Column("select ID from P order by ID"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(Column("select FIND_TYPE from SOKR where ID = 1"), std::vector<std::string>{"z"});

    EXPECT_TRUE(
        LogHas(std::string("Сценарий сервера удалил программу «Channel 101» вариант - R, эфир с 04.03.2024 ("_w1251) +
               std::string(store::kStatusNewDownload) + ")."));
    EXPECT_TRUE(
        LogHas(std::string("Сценарий сервера изменил программу «Channel 102» вариант - R, эфир с 04.03.2024"_w1251)));
    EXPECT_FALSE(LogHas("программу «Channel 103»"_w1251)) << "an announced programme is not the desk's yet";

    // A login that touches nothing downloaded names nothing.
    recorder.lines.clear();
    peer.answers["login"] = "-- state: 0 new\r\n";
    sync->UpdateData();
    EXPECT_FALSE(LogHas("Сценарий сервера"_w1251));
}

TEST_F(HostileReply, AGeneratorSetLowInAnExpressionIsRaisedAfterTheScript) {
    // The login draws the items' generator down inside a statement the policy lets through.
    peer.answers["login"] =
        Announce(103, "TAB") + "UPDATE PROGRAM SET COUNTS = 1 WHERE DATEKEY = 103 AND gen_id(GEN_P_ID, -1000) < 0;\r\n";
    EXPECT_EQ(sync->UpdateData().downloaded, 1);
    EXPECT_EQ(Column("select ID from P where DATEKEY = 103"), std::vector<std::string>{"3"});
}

TEST_F(HostileReply, TheRulesWindowsRestoreIsConfinedToTheRules) {
    peer.answers["sokr"] = kThreeRules + "UPDATE PROGRAM SET STATUS = NULL;\r\n";
    EXPECT_THROW(StoreDefaultRules(db, *tx, http, recorder), store::ServerScriptRefused);
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(Snapshot(), before);

    peer.answers["sokr"] = "DELETE FROM SOKR;\r\n" + kThreeRules + "SET GENERATOR GEN_SOKR_ID TO 0;\r\n";
    EXPECT_EQ(StoreDefaultRules(db, *tx, http, recorder), DefaultRulesOutcome::Stored);
    EXPECT_EQ(Column("select FIND_TYPE from SOKR order by ID"), (std::vector<std::string>{"a", "b", "c"}));
    // The next rule draws a key above the held ones.
    store::Exec(*tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('d', 4)");
    EXPECT_EQ(Column("select count(distinct ID) from SOKR"), std::vector<std::string>{"4"});
}

} // namespace
} // namespace orlamo::net::testing
