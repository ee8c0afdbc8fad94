// Synchronisation and the re-read of one programme, against orlamo-service and against a scripted loopback peer:
// what lands in the store, the status lines and messages, the calls made of the window, and the failure paths.
#include "net/exchange.h"
#include "net/http_message.h"
#include "platform/w1251_literal.h"
#include "scripted_service.h"
#include "store/programme_status.h"
#include "store/script_runner.h"
#include "support/loopback_server.h"
#include "sync_fixture.h"

#include <map>
#include <optional>

using orlamo::testing::CannedAnswer;
using orlamo::testing::LoopbackServer;

namespace orlamo::net::testing {
namespace {

const std::string& kOk = kOkHead;
// Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
constexpr std::string_view kRequestLineText = "Запрос списка новых поступлений."_w1251;
constexpr std::string_view kSummaryText = "Всего загружено: "_w1251;
constexpr std::string_view kSummaryEndText = " новых программ."_w1251;
constexpr std::string_view kRulesCaptionText = "Восстановлена пустая таблица данных!"_w1251;
const std::string kRequestLine(kRequestLineText);
const std::string kSummary(kSummaryText);
const std::string kSummaryEnd(kSummaryEndText);
const std::string kRulesCaption(kRulesCaptionText);

std::string Downloaded(int n, int key, std::size_t size) {
    return std::to_string(n) + std::string(") Загружено - эфир с: 04.03.2024 Программа: Channel "_w1251) +
           std::to_string(key) + std::string(" вариант - R Размер: "_w1251) + std::to_string(size);
}

TEST(SyncText, StateLineRemoval) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a;\r\n-- state: 2 new\r\nb;\r\n", "a;\r\nb;\r\n"}, // in the middle: that line and its CR LF
        {"-- state: 0 new\r\n", ""},                         // only the state line: nothing is left to run
        {"a;\r\n-- state: end", "a;\r\n"},                   // no CR LF after it: to the end
        {"-- state: 1\r\na;\r\n-- state: 2\r\nb;", "-- state: 1\r\na;\r\nb;"}, // the last one only
        {"a;\r\nb;\r\n", "a;\r\nb;\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveStateLine(c.in), c.out) << c.in;
    EXPECT_EQ(UnreachableMessage("h:1"), "Сервер: [h:1] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."_w1251);
}

using Sync = SyncTest;

TEST_F(Sync, FirstSynchronisationFillsAnEmptyStoreAndTheSecondAddsNothing) {
    ServiceProcess service({"--channels", "2", "--days", "2", "--items", "5", "--start-date", "04.03.2024"});
    ASSERT_GT(service.Port(), 0);
    Aim(service.Host());
    options.backupHost = "unused.invalid"; // the first synchronisation switches from the backup to the primary
    http.Host = "unused.invalid";
    sync.emplace(db, *tx, http, recorder, options);

    const SyncResult first = sync->UpdateData();
    EXPECT_EQ(first.end, SyncEnd::Completed);
    EXPECT_EQ(http.Host, service.Host());
    const std::int64_t programmes = Count("select count(*) from PROGRAM");
    ASSERT_GE(programmes, 3);
    EXPECT_EQ(first.downloaded, programmes);
    EXPECT_EQ(Count("select count(*) from PROGRAM where STATUS = '" + std::string(store::kStatusNewDownload) + "'"),
              programmes);
    // Every table programme has all its items: 2 days of 5.
    for (const auto& row : Query(*tx, "select DATEKEY, (select count(*) from P where P.DATEKEY = PROGRAM.DATEKEY) "
                                      "from PROGRAM where TYPES = 'TAB'"))
        EXPECT_EQ(row[1].AsInt(), 10) << row[0].AsInt();
    // Any other content is stored as the service sends it, byte for byte.
    for (const auto& row : Query(*tx, "select DATEKEY, TEXT from PROGRAM where TYPES <> 'TAB'")) {
        const auto got = orlamo::testing::RunProgram(orlamo::testing::BinDir() / "orlamo-cli",
                                                     {"exchange", "--host", service.Host(), "--request", "getprogram",
                                                      "--dkey", std::to_string(row[0].AsInt()), "--login-name",
                                                      "tv1234", "--password", "tvdemo"});
        EXPECT_EQ(row[1].AsBytes(), got.out);
    }
    // The default rules came with the first run, with their message.
    EXPECT_GE(Count("select count(*) from SOKR"), 3);
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].caption, kRulesCaption);
    // The status log: the request, one line a programme, the summary.
    ASSERT_EQ(recorder.lines.size(), static_cast<std::size_t>(programmes + 2));
    EXPECT_EQ(recorder.lines.front(), kRequestLine);
    EXPECT_EQ(recorder.lines[1].rfind("1) ", 0), 0u);
    EXPECT_EQ(recorder.lines.back(), kSummary + std::to_string(programmes) + kSummaryEnd);
    // The window: caption and row remembered first, the list refreshed last.
    EXPECT_EQ(recorder.calls.at(0), "caption");
    EXPECT_EQ(recorder.calls.at(1), "remember");
    EXPECT_EQ(recorder.calls.back(), "refresh");

    recorder = RecordingHost();
    Aim(service.Host()); // the next one switches to the backup: the same service here
    const SyncResult second = sync->UpdateData();
    EXPECT_EQ(second.end, SyncEnd::Completed);
    EXPECT_EQ(second.downloaded, 0);
    EXPECT_EQ(Count("select count(*) from PROGRAM"), programmes);
    EXPECT_TRUE(recorder.told.empty()); // enough rules now: no "sokr"
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{kRequestLine, kSummary + "0" + kSummaryEnd}));
    EXPECT_EQ(recorder.Count("refresh"), 1);
}

TEST_F(Sync, AnEmptyPayloadLeavesTheProgrammeAnnouncedAndTheKeysGoOutAscending) {
    // Keys 1000, 20 and 300 already held: the login lists them ascending.
    for (int key : {1000, 20, 300})
        store::Exec(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS) values (" +
                             std::to_string(key) + ", '01.03.2024', 'old', 'R', 'x')");
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB") + "-- state: 3 new\r\n" + Announce(102, "TXT") + Announce(103, "TXT");
    peer.answers["sokr"] = std::string(); // an empty payload: the message all the same
    peer.answers["getprogram 101"] = Item(101, "first") + Item(101, "second");
    peer.answers["getprogram 102"] = std::string();
    peer.answers["getprogram 103"] = std::string("text\r\n\0\xFF", 8);
    Aim(peer.Host());

    const SyncResult r = sync->UpdateData();
    EXPECT_EQ(r.end, SyncEnd::Completed);
    EXPECT_EQ(r.downloaded, 2);
    EXPECT_EQ(peer.Requests(), (std::vector<std::string>{"login 20,300,1000", "sokr ", "getprogram 101",
                                                         "getprogram 102", "getprogram 103"}));
    EXPECT_EQ(
        Column("select coalesce(STATUS, '<null>') from PROGRAM where DATEKEY between 101 and 103 order by DATEKEY"),
        (std::vector<std::string>{std::string(store::kStatusNewDownload), "<null>",
                                  std::string(store::kStatusNewDownload)}));
    EXPECT_EQ(Column("select TEXT from P where DATEKEY = 101 order by ID"),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 103"),
              (std::vector<std::string>{std::string("text\r\n\0\xFF", 8)}));
    ASSERT_EQ(recorder.lines.size(), 4u);
    EXPECT_EQ(recorder.lines[1], Downloaded(1, 101, peer.answers["getprogram 101"]->size()));
    EXPECT_EQ(recorder.lines[2], Downloaded(2, 103, 8));
    EXPECT_EQ(recorder.lines[3], kSummary + "2" + kSummaryEnd);
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].caption, kRulesCaption);

    // The next synchronisation fetches the one still announced.
    peer.answers["login"] = "-- state: 0 new\r\n";
    peer.answers["getprogram 102"] = "now";
    EXPECT_EQ(sync->UpdateData().downloaded, 1);
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 102"), (std::vector<std::string>{"now"}));
}

TEST_F(Sync, RereadReplacesTheItemsOfATableProgramme) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB") + Announce(102, "TXT");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = Item(101, "a") + Item(101, "b") + Item(101, "c");
    peer.answers["getprogram 102"] = "old text";
    Aim(peer.Host());
    ASSERT_EQ(sync->UpdateData().downloaded, 2);

    peer.answers["getprogram 101"] = Item(101, "x") + Item(101, "y") + Item(101, "z");
    EXPECT_EQ(sync->Reread("101", "TAB").rowStatus, std::string(store::kStatusReread));
    EXPECT_EQ(Column("select TEXT from P where DATEKEY = 101 order by ID"),
              (std::vector<std::string>{"x", "y", "z"})); // replaced, not doubled
    EXPECT_EQ(recorder.lines.back(), std::string("Повторно загружено: Channel 101 вариант - R Размер: "_w1251) +
                                         std::to_string(peer.answers["getprogram 101"]->size()));

    peer.answers["getprogram 102"] = "new text";
    EXPECT_EQ(sync->Reread("102", "TXT").rowStatus, std::string(store::kStatusReread));
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 102"), (std::vector<std::string>{"new text"}));
    // The stored status is the download's; the re-read status shows on the list row only.
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = 102"),
              (std::vector<std::string>{std::string(store::kStatusNewDownload)}));

    peer.answers["getprogram 102"] = std::nullopt; // nothing comes back: the row shows the failure
    const RereadResult failed = sync->Reread("102", "TXT");
    EXPECT_EQ(failed.end, RereadEnd::NothingCame);
    EXPECT_EQ(failed.rowStatus, std::string(store::kStatusRereadFailed));
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 102"), (std::vector<std::string>{"new text"}));

    const RereadResult none = sync->Reread("", "TAB"); // no current row: nothing asked
    EXPECT_EQ(none.end, RereadEnd::NotDone);
    EXPECT_EQ(none.rowStatus, std::nullopt);
    EXPECT_EQ(peer.Requests().size(), 7u);
}

TEST_F(Sync, ARereadOfAnExportedProgrammeKeepsTheItemsItReplaced) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = Item(101, "a") + Item(101, "b");
    Aim(peer.Host());
    ASSERT_EQ(sync->UpdateData().downloaded, 1);
    sync->Reread("101", "TAB"); // never exported: nothing kept
    EXPECT_EQ(Column("select count(*) from DESK_REPLACED_P"), std::vector<std::string>{"0"});

    store::WriteStatus(*tx, 101, store::ProgrammeStatus::Exported);
    peer.answers["getprogram 101"] = Item(101, "x");
    sync->Reread("101", "TAB");
    EXPECT_EQ(Column("select TEXT from P where DATEKEY = 101"), std::vector<std::string>{"x"});
    EXPECT_EQ(Column("select TEXT from DESK_REPLACED_P where DATEKEY = 101 order by ID"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Column("select WAS_STATUS from DESK_REPLACED_VERSION"),
              std::vector<std::string>{std::string(store::kStatusExported)});
}

// A re-read is a run of one step: the host is told 0 of 1 and may repaint before the exchange waits, then 1 of 1
// once the answer is handled, stored or empty; a failed exchange leaves the step undone.
TEST_F(Sync, ARereadShowsItsOneStepBeforeItsExchangeWaits) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        bool unreachable;
        std::vector<std::string> calls; // progress and pumps, in order
    } cases[] = {
        {"stored", "new text", false, {"progress 0/1", "pump", "progress 1/1"}},
        {"nothing came", std::nullopt, false, {"progress 0/1", "pump", "progress 1/1"}},
        {"unreachable", "new text", true, {"progress 0/1", "pump"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService peer;
        peer.answers["login"] = Announce(102, "TXT");
        peer.answers["sokr"] = kThreeRules;
        peer.answers["getprogram 102"] = "old text";
        Aim(peer.Host());
        ASSERT_EQ(sync->UpdateData().downloaded, 1);
        peer.answers["getprogram 102"] = c.answer;
        if (c.unreachable) Aim("127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort()));
        recorder = RecordingHost();
        const std::size_t requestsBefore = peer.Requests().size();
        std::size_t requestsAtPump = 0;
        recorder.onPump = [&] { requestsAtPump = peer.Requests().size(); };
        sync->Reread("102", "TXT");
        recorder.onPump = nullptr; // it reaches into this case's locals; the next case's synchronisation pumps too
        std::vector<std::string> steps;
        for (const std::string& call : recorder.calls)
            if (call.rfind("progress", 0) == 0 || call == "pump") steps.push_back(call);
        EXPECT_EQ(steps, c.calls);
        EXPECT_EQ(requestsAtPump, requestsBefore) << "the pump comes before the exchange, not after";
        store::Exec(*tx, "delete from PROGRAM");
        tx->CommitRetaining();
    }
}

TEST_F(Sync, AFailingItemScriptEndsTheRunAndKeepsWhatCameBefore) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB") + Announce(102, "TAB") + Announce(103, "TAB");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = Item(101, "a") + Item(101, "b");
    peer.answers["getprogram 102"] = Item(102, "a") + "insert into NO_SUCH_TABLE values (1);\r\n" + Item(102, "b");
    peer.answers["getprogram 103"] = Item(103, "a");
    Aim(peer.Host());

    EXPECT_THROW(sync->UpdateData(), store::StoreError);
    EXPECT_FALSE(sync->Running());
    EXPECT_EQ(recorder.Count("refresh"), 0);
    EXPECT_EQ(Column("select coalesce(STATUS, '<null>') from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{std::string(store::kStatusNewDownload), "<null>", "<null>"}));
    // The failed programme left nothing half-stored: it stays announced for the next run.
    EXPECT_EQ(Column("select DATEKEY from P order by ID"), (std::vector<std::string>{"101", "101"}));
    tx->Commit(); // what the window's transaction would make durable later
    tx->Start();
    EXPECT_EQ(Count("select count(*) from P where DATEKEY = 102"), 0);

    // A re-read whose script fails keeps the old items.
    peer.answers["getprogram 101"] = Item(101, "new") + "insert into NO_SUCH_TABLE values (1);\r\n";
    EXPECT_THROW(sync->Reread("101", "TAB"), store::StoreError);
    EXPECT_EQ(Column("select TEXT from P where DATEKEY = 101 order by ID"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Sync, AFailingScriptUndoesOnlyItsOwnProgramme) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB") + Announce(102, "TXT");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = Item(101, "a");
    peer.answers["getprogram 102"] = "text";
    Aim(peer.Host());
    ASSERT_EQ(sync->UpdateData().downloaded, 2);

    // Work of the window still pending in the one transaction: a time-zone edit and an export status.
    store::Exec(*tx, "update PROGRAM set SHIFTTIME = 3 where DATEKEY = 102");
    store::Exec(*tx, "update PROGRAM set STATUS = 'exported' where DATEKEY = 101");
    peer.answers["getprogram 101"] = Item(101, "new") + "insert into NO_SUCH_TABLE values (1);\r\n";
    EXPECT_THROW(sync->Reread("101", "TAB"), store::StoreError);

    tx->Commit();
    tx->Start();
    EXPECT_EQ(Column("select SHIFTTIME from PROGRAM where DATEKEY = 102"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = 101"), (std::vector<std::string>{"exported"}));
    EXPECT_EQ(Column("select TEXT from P where DATEKEY = 101 order by ID"), (std::vector<std::string>{"a"}));
}

TEST_F(Sync, AServerCommitInsideAnItemScriptKeepsNothingOfThatProgramme) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TAB") + Announce(102, "TAB");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = Item(101, "a");
    // Half the items, a commit, then a failure: "downloaded" must still mean "complete".
    peer.answers["getprogram 102"] =
        Item(102, "a") + "COMMIT WORK;\r\n" + Item(102, "b") + "insert into NO_SUCH_TABLE values (1);\r\n";
    Aim(peer.Host());
    EXPECT_THROW(sync->UpdateData(), store::StoreError);
    tx->Rollback(); // a crash now
    tx->Start();
    EXPECT_EQ(Column("select coalesce(STATUS, '<null>') from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{std::string(store::kStatusNewDownload), "<null>"}));
    EXPECT_EQ(Column("select DATEKEY from P order by ID"), (std::vector<std::string>{"101"}));
    EXPECT_EQ(recorder.lines.back(), "Ответ сервера на запрос \"getprogram 102\" отклонён: COMMIT WORK"_w1251);
}

TEST_F(Sync, LoginAndRulesScriptsAreAllOrNothing) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TXT") + Announce(102, "TXT") + "insert into NO_SUCH_TABLE values (1);\r\n";
    Aim(peer.Host());
    EXPECT_THROW(sync->UpdateData(), store::StoreError);
    EXPECT_EQ(Count("select count(*) from PROGRAM"), 0) << "half an announcement was kept";

    peer.answers["login"] = Announce(101, "TXT");
    peer.answers["sokr"] = kThreeRules + "DROP TABLE REPL;\r\n";
    peer.answers["getprogram 101"] = "text";
    EXPECT_THROW(sync->UpdateData(), store::StoreError);
    EXPECT_EQ(Count("select count(*) from SOKR"), 0) << "half a rule set was kept";
    EXPECT_EQ(Count("select count(*) from PROGRAM"), 1) << "the announcement before it was committed";
}

TEST_F(Sync, ASynchronisationNeverStartsInsideARunningOne) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TXT") + Announce(102, "TXT");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = "one";
    peer.answers["getprogram 102"] = "two";
    Aim(peer.Host());
    std::vector<SyncEnd> inner;
    std::vector<RereadEnd> innerRereads;
    recorder.onPump = [&] { // a click or a timer tick while waiting
        inner.push_back(sync->UpdateData().end);
        innerRereads.push_back(sync->Reread("101", "TXT").end);
    };

    EXPECT_EQ(sync->UpdateData().end, SyncEnd::Completed);
    EXPECT_EQ(inner, std::vector<SyncEnd>(4, SyncEnd::AlreadyRunning)); // before login, rules, after each programme
    EXPECT_EQ(innerRereads, std::vector<RereadEnd>(4, RereadEnd::AlreadyRunning));
    EXPECT_EQ(peer.Requests().size(), 4u);
    EXPECT_FALSE(sync->Running());
    recorder.onPump = nullptr;
    peer.answers["login"] = std::string();
    EXPECT_EQ(sync->UpdateData().end, SyncEnd::Completed); // and the next one runs again
}

TEST_F(Sync, ARereadStoresItsOwnProgrammeWhateverRunsWhileItsMessageShows) {
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TXT") + Announce(102, "TXT") + Announce(103, "TXT");
    peer.answers["sokr"] = kThreeRules;
    peer.answers["getprogram 101"] = "text of 1";
    peer.answers["getprogram 102"] = "text of 2";
    Aim(peer.Host());
    ASSERT_EQ(sync->UpdateData().downloaded, 2); // 103 brought nothing: still announced

    peer.answers["login"] = std::string(); // nothing new to announce
    peer.answers["getprogram 102"] = "new text of 2";
    peer.answers["getprogram 103"] = "text of 3";
    peer.messages["getprogram 102"] = "Note";
    const std::size_t requestsBefore = peer.Requests().size();
    std::vector<SyncEnd> inner;
    std::vector<RereadEnd> innerRereads;
    recorder.onTell = [&] { // the message box is open: the 5-minute tick and another re-read come meanwhile
        inner.push_back(sync->UpdateData().end);
        innerRereads.push_back(sync->Reread("103", "TXT").end);
    };

    const RereadResult r = sync->Reread("102", "TXT");
    EXPECT_EQ(r.end, RereadEnd::Reread);
    EXPECT_EQ(r.rowStatus, std::string(store::kStatusReread));
    EXPECT_EQ(inner, std::vector<SyncEnd>{SyncEnd::AlreadyRunning});
    EXPECT_EQ(innerRereads, std::vector<RereadEnd>{RereadEnd::AlreadyRunning});
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.back().text, "Note");
    EXPECT_EQ(Column("select coalesce(TEXT, '<null>') from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{"text of 1", "new text of 2", "<null>"}));
    EXPECT_EQ(Column("select coalesce(STATUS, '<null>') from PROGRAM where DATEKEY = 103"),
              std::vector<std::string>{"<null>"});
    const std::vector<std::string> requests = peer.Requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore), requests.end()),
              std::vector<std::string>{"getprogram 102"});
    EXPECT_FALSE(sync->Running());

    // Once it has ended, the next synchronisation runs.
    recorder.onTell = nullptr;
    peer.messages.clear();
    EXPECT_EQ(sync->UpdateData().downloaded, 1);
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 103"), std::vector<std::string>{"text of 3"});
}

TEST_F(Sync, FailedRequestsEndTheRunWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(ScriptedService&)> setUp;
        bool unreachable; // aimed at a port where nothing listens
        SyncEnd end;
        int refreshes;
        std::size_t messages;
    } cases[] = {
        {"login unreachable", [](ScriptedService&) {}, true, SyncEnd::EndedEarly, 0, 1},
        {"login without payload", [](ScriptedService& p) { p.answers["login"] = std::nullopt; }, false,
         SyncEnd::EndedEarly, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService peer;
        c.setUp(peer);
        Aim(c.unreachable ? "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort()) : peer.Host());
        recorder = RecordingHost();
        EXPECT_EQ(sync->UpdateData().end, c.end);
        EXPECT_EQ(recorder.Count("refresh"), c.refreshes);
        ASSERT_EQ(recorder.told.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(recorder.told[0].text, UnreachableMessage(http.Host));
            EXPECT_EQ(recorder.told[0].caption, kUnreachableCaption);
        }
    }
}

TEST_F(Sync, TheServerGoneDuringDownloadsLeavesTheRestForNextTime) {
    auto peer = std::make_unique<ScriptedService>();
    peer->answers["login"] = Announce(101, "TXT") + Announce(102, "TXT");
    peer->answers["sokr"] = kThreeRules;
    peer->answers["getprogram 101"] = "one";
    peer->answers["getprogram 102"] = "two";
    Aim(peer->Host());
    recorder.onPump = [&] {
        if (!recorder.lines.empty() && recorder.lines.size() == 2) peer.reset(); // gone after the first programme
    };
    const SyncResult r = sync->UpdateData();
    EXPECT_EQ(r.end, SyncEnd::Interrupted);
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(recorder.lines.back(), kSummary + "1" + kSummaryEnd); // the summary and the refresh still happen
    EXPECT_EQ(recorder.Count("refresh"), 1);
    ASSERT_EQ(recorder.told.size(), 2u); // the rules' message, then the unreachable one
    EXPECT_EQ(recorder.told[1].caption, kUnreachableCaption);
    EXPECT_EQ(Column("select coalesce(STATUS, '<null>') from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{std::string(store::kStatusNewDownload), "<null>"}));
}

// A reply cut short or with broken framing is a failed exchange: nothing of it is stored or run, the status log
// names the request, and the rules message is not shown for rules that never came. One programme's broken reply
// leaves it announced while the others still come.
TEST_F(Sync, ABrokenReplyStoresNothing) {
    const std::string open(kPayloadOpen);
    constexpr std::string_view kUnclosedText = "данные не закрыты разделителем, ответ оборван"_w1251;
    constexpr std::string_view kChunkCutText = "поблочная передача (chunked) оборвана"_w1251;
    ScriptedService peer;
    peer.answers["login"] = Announce(101, "TXT") + Announce(102, "TXT");
    peer.raw["sokr"] = kOk + open + kThreeRules; // never closed
    Aim(peer.Host());
    const SyncResult early = sync->UpdateData();
    EXPECT_EQ(early.end, SyncEnd::EndedEarly);
    EXPECT_TRUE(recorder.told.empty());
    EXPECT_EQ(Count("select count(*) from SOKR"), 0);
    EXPECT_EQ(recorder.lines.back(), RefusedReplyLine("sokr", kUnclosedText));

    peer.raw.clear();
    peer.answers["login"] = "";
    peer.answers["sokr"] = kThreeRules;
    peer.raw["getprogram 101"] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + open + "06.00";
    peer.answers["getprogram 102"] = "text";
    const SyncResult r = sync->UpdateData();
    EXPECT_EQ(r.end, SyncEnd::Completed);
    EXPECT_EQ(r.downloaded, 1);
    EXPECT_EQ(r.brokenReplies, 1);
    EXPECT_EQ(Column("select coalesce(STATUS, '<null>') || ' ' || coalesce(TEXT, '<null>') from PROGRAM order by "
                     "DATEKEY"),
              (std::vector<std::string>{"<null> <null>", std::string(store::kStatusNewDownload) + " text"}));
    EXPECT_NE(
        std::find(recorder.lines.begin(), recorder.lines.end(), RefusedReplyLine("getprogram 101", kChunkCutText)),
        recorder.lines.end());

    peer.raw["getprogram 102"] = kOk + open + "new text";
    const RereadResult reread = sync->Reread("102", "TXT");
    EXPECT_EQ(reread.end, RereadEnd::NotDone);
    EXPECT_EQ(reread.rowStatus, std::nullopt);
    EXPECT_EQ(Column("select TEXT from PROGRAM where DATEKEY = 102"), (std::vector<std::string>{"text"}));
    EXPECT_EQ(recorder.lines.back(), RefusedReplyLine("getprogram 102", kUnclosedText));
}

} // namespace
} // namespace orlamo::net::testing
