// The abbreviation rules editor's window-free half: the search (LIKE with the typed text as a parameter), storing a
// pending row, insert with renumbering, the move chosen by double clicks, delete, reread, and the restore of the
// standard rules from orlamo-service (and from a scripted peer) on loopback.
#include "../store/store_fixture.h"
#include "net/credentials.h"
#include "net/exchange.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "rules/core/rule_list.h"
#include "support/loopback_server.h"
#include "support/service_process.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace orlamo::rules;

namespace {

using Strings = std::vector<std::string>;

// Keeps what the restore says and asks as "caption|text" strings, so a test can compare the exact
// messages and also see that none was shown. The reply to a question is preset, so no window is
// needed.
class RecordingUi : public net::Ui {
public:
    void Tell(std::string_view text, std::string_view caption) override {
        told.push_back(std::string(caption) + "|" + std::string(text));
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override {
        asked.push_back(std::string(caption) + "|" + std::string(text));
        return answer;
    }
    // Status texts and message pumping have no effect here; the tests look only at messages and
    // questions.
    void StatusLine(std::string_view) override {}
    void PumpMessages() override {}

    // Read at the moment of the question, so a test may change it between two restores.
    bool answer = true;
    Strings told;
    Strings asked;
};

// The list writes through the same transaction that Column() and AddRule() use, so a test sees the
// list's writes in the table before any commit.
class Rules : public store::testing::StoreTest {
protected:
    void SetUp() override {
        // Bind takes the open store and dereferences tx, so the base fixture is set up first.
        StoreTest::SetUp();
        list.Bind(db, *tx);
    }
    // Rules numbered 1 ... n, FIND_TYPE "rN", SP_TYPE "tN" (null for multiples of 3).
    void Seed(int n) {
        for (int i = 1; i <= n; ++i)
            AddRule(i, "r" + std::to_string(i), i % 3 ? "t" + std::to_string(i) : "");
    }
    void AddRule(std::int64_t prior, const std::string& find, const std::string& sp = "") {
        // An empty sp is bound as null, not as an empty text. The searches rely on the difference:
        // LIKE is not true for null, so such a rule is missing from a search by SP_TYPE.
        store::Exec(*tx, "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR) values (?, ?, ?)",
                    {store::Value(find), sp.empty() ? store::Value() : store::Value(sp), store::Value(prior)});
    }
    // "FIND_TYPE=PRIOR" of every rule in PRIOR order (then FIND_TYPE).
    Strings Stored() { return Column("select FIND_TYPE || '=' || PRIOR from SOKR order by PRIOR, FIND_TYPE"); }
    // Reads the rows the list holds in memory, while Stored() reads the table. Comparing both
    // shows whether the two have drifted apart.
    static Strings Shown(const RuleList& l, RuleField f = RuleField::FindType) {
        Strings out;
        for (int r = 0; r < l.Count(); ++r)
            out.push_back(RuleList::FieldText(l.Rule(r), f));
        return out;
    }
    // Gives the zero-based row of the first match, or -1. The callers pass the result straight to
    // Rule() or SetCurrent(), so the name must be in the list.
    int RowOf(const std::string& find) {
        for (int r = 0; r < list.Count(); ++r)
            if (list.Rule(r).findType == find) return r;
        return -1;
    }

    RuleList list;
};

} // namespace

TEST_F(Rules, SearchContainsByTheChosenColumnInTheChosenOrder) {
    // The numbers tell a numeric order from a textual one: the search for "1" must give 19, 21,
    // 100, while sorted as text 100 would come before 11. 2 and 200 hold no "1" and stay out.
    for (int prior : {1, 2, 10, 11, 19, 21, 100, 200})
        AddRule(prior, "r" + std::to_string(prior));
    AddRule(300, "ABC", "Film");
    AddRule(400, "abc");
    AddRule(302, "a%c", "film");
    // Sorting by FIND_TYPE is textual, so "r200" comes before "r21". "ilm" finds both "Film" and
    // "film", which differ only in their first letter.
    const struct {
        RuleColumn column;
        const char* text;
        RuleColumn sort;
        Strings findTypes;
    } cases[] = {
        {RuleColumn::Prior, "1", RuleColumn::Prior, {"r1", "r10", "r11", "r19", "r21", "r100"}},
        {RuleColumn::FindType, "abc", RuleColumn::Prior, {"abc"}},        // case-sensitive
        {RuleColumn::FindType, "a_c", RuleColumn::Prior, {"a%c", "abc"}}, // '_' stays a wildcard
        {RuleColumn::SpType, "", RuleColumn::FindType, {"ABC", "a%c"}},   // a null SP_TYPE is never listed
        {RuleColumn::SpType, "ilm", RuleColumn::SpType, {"ABC", "a%c"}},
        {RuleColumn::FindType, "r2", RuleColumn::FindType, {"r2", "r200", "r21"}},
    };
    for (const auto& c : cases) {
        // The same list object is reopened for each case: a new search replaces the rows and puts
        // the current row back to the first.
        list.Open({c.column, c.text, c.sort});
        EXPECT_EQ(Shown(list), c.findTypes) << c.text;
        EXPECT_EQ(list.Current(), 0);
    }
}

TEST_F(Rules, TypedTextsWithQuotesAndSemicolonsAreParametersNotSql) {
    Seed(3);
    // Pasted into the statement, this text would close the quoted pattern and start a second
    // statement. As a parameter it is only a text that no rule contains, so nothing is listed or
    // deleted.
    list.Open({RuleColumn::FindType, "'; delete from SOKR; --", RuleColumn::Prior});
    EXPECT_EQ(list.Count(), 0);
    // Pasted in, this one would add a condition that is true for any rule; a count of 0 shows that
    // it was compared as text.
    list.Open({RuleColumn::FindType, "' or ''='", RuleColumn::Prior});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "r3=3"}));

    list.Open({RuleColumn::FindType, "", RuleColumn::Prior});
    // Row 3 lies just under the three seeded rules, and 4 is the next free number, so nothing
    // needs renumbering.
    list.StartInsert(3, 4);
    ASSERT_TRUE(list.SetField(3, RuleField::FindType, "\"Time'; drop table SOKR;"));
    ASSERT_TRUE(list.SetField(3, RuleField::SpType, "O'Neil"));
    ASSERT_TRUE(list.SetField(3, RuleField::Deystvie, "\""));
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    // The insert went through one statement and this edit goes through another, so quotes are
    // tried in both. Row 0 is r1, because the list is sorted by PRIOR.
    ASSERT_TRUE(list.SetField(0, RuleField::SpType, "x';y"));
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);

    // The quoted rule must also be found again by a search text that itself holds a quote and a
    // semicolon.
    list.Open({RuleColumn::FindType, "'; drop", RuleColumn::Prior});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Rule(0).spType, "O'Neil");
    EXPECT_EQ(list.Rule(0).deystvie, "\"");
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "r3=3", "\"Time'; drop table SOKR;=4"}));
    EXPECT_EQ(Column("select SP_TYPE from SOKR where PRIOR = 1"), (Strings{"x';y"}));
}

TEST_F(Rules, AnEditIsStoredWhenPostedAndTheListStartsOverAtTheFirstRow) {
    Seed(3);
    list.Open({});
    // Rows count from 0 and rules from 1, so row 2 is r3. Both fields of the row are collected and
    // written together by one Post().
    ASSERT_TRUE(list.SetField(2, RuleField::FindType, "changed"));
    ASSERT_TRUE(list.SetField(2, RuleField::ZoneFind, "1"));
    EXPECT_EQ(list.GetState(), RuleList::State::Edit);
    EXPECT_FALSE(list.SetField(1, RuleField::FindType, "other")); // one pending row at a time
    // The refused text leaves the number as it was: the rule is stored below with 3.
    EXPECT_FALSE(list.SetField(2, RuleField::Prior, "7x"));       // not a whole number
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    EXPECT_EQ(list.GetState(), RuleList::State::Browse);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "changed=3"}));
    EXPECT_EQ(Column("select ZONE_FIND from SOKR where PRIOR = 3"), (Strings{"1"}));

    ASSERT_TRUE(list.SetField(0, RuleField::SpType, "")); // emptied: stored as null
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    EXPECT_EQ(Column("select SP_TYPE from SOKR where PRIOR = 1"), (Strings{"<null>"}));

    ASSERT_TRUE(list.SetField(1, RuleField::FindType, "dropped"));
    // Cancel restores the row from before the edit; the table was never touched, since only Post()
    // writes.
    list.Cancel();
    EXPECT_EQ(list.Rule(1).findType, "r2");
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "changed=3"}));
}

TEST_F(Rules, ARowWithoutFindTypeOrNumberIsRefusedAndStaysPending) {
    Seed(2);
    list.Open({});
    const struct {
        RuleField emptied;
        RuleList::PostResult result;
    } cases[] = {{RuleField::FindType, RuleList::PostResult::MissingFindType},
                 {RuleField::Prior, RuleList::PostResult::MissingPrior}};
    for (const auto& c : cases) {
        // Each case empties one required field of r2. The refused Post() keeps the row pending and
        // current, so the user can go on typing in it.
        ASSERT_TRUE(list.SetField(1, c.emptied, ""));
        EXPECT_EQ(list.Post(), c.result);
        EXPECT_EQ(list.PendingRow(), 1);
        EXPECT_EQ(list.Current(), 1);
        // A reread would replace the rows and lose the pending text, so it returns false until the
        // row is posted or cancelled.
        EXPECT_FALSE(list.Reread());
        // The next case needs this: with a row still pending, its emptied field would be joined by
        // the one emptied before.
        list.Cancel();
    }
    list.StartInsert(0, std::nullopt); // a new row as the Insert key starts it: no number yet
    ASSERT_TRUE(list.SetField(0, RuleField::FindType, "new"));
    EXPECT_EQ(list.Post(), RuleList::PostResult::MissingPrior);
    // Spaces around a number are accepted: " 5 " is stored as 5, unlike "7x" in the test above.
    ASSERT_TRUE(list.SetField(0, RuleField::Prior, " 5 "));
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "new=5"}));
}

TEST_F(Rules, AFieldLongerThanItsColumnIsRefusedBeforeTheStoreAndStaysPending) {
    Seed(1);
    list.Open({});
    const struct {
        RuleField field;
        std::size_t limit;
    } cases[] = {{RuleField::FindType, kFindTypeLimit},
                 {RuleField::SpType, kSpTypeLimit},
                 {RuleField::ZoneFind, kFlagLimit},
                 {RuleField::Deystvie, kFlagLimit}};
    for (const auto& c : cases) {
        // One character over the limit must be caught by the list itself. The result is TooLong
        // instead of a StoreError from the engine.
        ASSERT_TRUE(list.SetField(0, c.field, std::string(c.limit + 1, 'x')));
        EXPECT_EQ(list.Post(), RuleList::PostResult::TooLong);
        // Fields from earlier cases are exactly at their limits, so the first overlong field can
        // only be the one of this case.
        const auto overlong = RuleList::FirstOverlongField(list.Rule(0));
        ASSERT_TRUE(overlong);
        EXPECT_EQ(overlong->field, c.field);
        EXPECT_EQ(overlong->limit, c.limit);
        EXPECT_EQ(list.PendingRow(), 0);
        // The row is still pending, so the shorter text simply replaces the long one and the same
        // row can be posted.
        ASSERT_TRUE(list.SetField(0, c.field, std::string(c.limit, 'x'))); // at the limit it is stored
        EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
        list.Open({});
    }
    // The values add up over the cases: 100 characters, 255 characters and one "x" in each flag
    // column.
    EXPECT_EQ(Column("select char_length(FIND_TYPE) || ' ' || char_length(SP_TYPE) || ' ' || ZONE_FIND || DEYSTVIE "
                     "from SOKR"),
              (Strings{"100 255 xx"}));
}

TEST_F(Rules, InsertAfterRuleFiveRenumbersTheRulesAbove) {
    Seed(10);
    list.Open({});
    list.SetCurrent(4); // rule 5
    // NothingPending is the good result here: no edit had to be stored first, and the new row has
    // been started.
    EXPECT_EQ(list.InsertAfterCurrent(), RuleList::PostResult::NothingPending);
    EXPECT_EQ(list.GetState(), RuleList::State::Insert);
    EXPECT_EQ(list.Current(), 5);
    EXPECT_EQ(list.Rule(5).prior, 6);
    // The rules above 5 have moved up already, before the new row is posted: 6 ... 10 became 7 ...
    // 11, which frees 6 for the new row.
    EXPECT_EQ(Shown(list, RuleField::Prior), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    ASSERT_TRUE(list.SetField(5, RuleField::FindType, "new"));
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    EXPECT_EQ(Stored(),
              (Strings{"r1=1", "r2=2", "r3=3", "r4=4", "r5=5", "new=6", "r6=7", "r7=8", "r8=9", "r9=10", "r10=11"}));

    // Dropped instead: the renumbering stays and no rule carries the number.
    list.SetCurrent(RowOf("r2"));
    // Rules 3 ... 11 become 4 ... 12 to free 3 for the new row. Cancel drops that row but not the
    // renumbering, so 3 stays unused.
    list.InsertAfterCurrent();
    list.Cancel();
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(Column("select count(*) from SOKR where PRIOR = 3"), (Strings{"0"}));

    // A pending edit is stored first; a refused one stops the insertion.
    ASSERT_TRUE(list.SetField(0, RuleField::FindType, ""));
    // The refusal comes before any renumbering: the highest number is still the 12 left by the
    // dropped insertion, not 13.
    EXPECT_EQ(list.InsertAfterCurrent(), RuleList::PostResult::MissingFindType);
    EXPECT_EQ(Column("select max(PRIOR) from SOKR"), (Strings{"12"}));
}

TEST_F(Rules, InsertIntoAnEmptyListStartsRuleOne) {
    list.Open({});
    // With no current rule to follow, the new row becomes row 0 and takes number 1.
    list.InsertAfterCurrent();
    ASSERT_TRUE(list.SetField(0, RuleField::FindType, "first"));
    EXPECT_EQ(list.Post(), RuleList::PostResult::Stored);
    EXPECT_EQ(Stored(), (Strings{"first=1"}));
}

TEST_F(Rules, MoveChosenByDoubleClicks) {
    Seed(10);
    list.Open({});
    MoveSelection sel;
    EXPECT_EQ(PerformMove(list, sel), MoveResult::Incomplete); // "Не все номера указаны !"
    EXPECT_EQ(sel.DoubleClick(list.Rule(2)), MoveSelection::Click::Source);
    // An incomplete attempt does not clear the selection: the next double click is still taken as
    // the target.
    EXPECT_EQ(PerformMove(list, sel), MoveResult::Incomplete);
    EXPECT_EQ(sel.DoubleClick(list.Rule(6)), MoveSelection::Click::Target);
    EXPECT_EQ(sel.Edit1(), "3");
    EXPECT_EQ(sel.Edit2(), "7");
    // Rule 3 goes after rule 7: the rules numbered 8 ... 10 become 9 ... 11, r3 takes 8, and its
    // old number 3 is left unused. The selection is cleared afterwards.
    EXPECT_EQ(PerformMove(list, sel), MoveResult::Moved);
    EXPECT_EQ(sel.Edit1(), "");
    EXPECT_EQ(sel.Edit2(), "");
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "r4=4", "r5=5", "r6=6", "r7=7", "r3=8", "r8=9", "r9=10", "r10=11"}));
    const auto moved = Column("select SP_TYPE || ZONE_FIND from SOKR where FIND_TYPE = 'r3'");
    EXPECT_EQ(list.Count(), 10);

    // Rule 5 after rule 4 keeps its place; no rule carries 6 afterwards.
    sel.DoubleClick(list.Rule(RowOf("r5")));
    // Rows are looked up by name, because the first move changed the order: r5 is now in row 3,
    // not 4.
    sel.DoubleClick(list.Rule(RowOf("r4")));
    EXPECT_EQ(PerformMove(list, sel), MoveResult::Moved);
    EXPECT_EQ(Column("select FIND_TYPE from SOKR where PRIOR in (4, 5, 6) order by PRIOR"), (Strings{"r4", "r5"}));
}

TEST_F(Rules, MovedRuleKeepsItsValuesAndOnlyTheChosenTwinMoves) {
    AddRule(1, "a");
    AddRule(2, "twin1");
    AddRule(2, "twin2");
    AddRule(3, "c");
    // Set before Open, so that the list reads these values and the move has something to carry
    // over.
    store::Exec(*tx, "update SOKR set SP_TYPE = 'S', ZONE_FIND = '1', DEYSTVIE = 'N' where FIND_TYPE = 'twin2'");
    list.Open({RuleColumn::FindType, "", RuleColumn::FindType});
    MoveSelection sel;
    // Both twins carry number 2, so a move that picked its rule by number alone would take twin1
    // along. Here twin2 goes after c, number 3, and becomes 4 while twin1 keeps 2.
    sel.DoubleClick(list.Rule(RowOf("twin2")));
    sel.DoubleClick(list.Rule(RowOf("c")));
    ASSERT_EQ(PerformMove(list, sel), MoveResult::Moved);
    EXPECT_EQ(Stored(), (Strings{"a=1", "twin1=2", "c=3", "twin2=4"}));
    EXPECT_EQ(Column("select SP_TYPE || ZONE_FIND || DEYSTVIE from SOKR where FIND_TYPE = 'twin2'"), (Strings{"S1N"}));
}

TEST_F(Rules, DoubleClickSelectionStates) {
    Seed(5);
    list.Open({});
    MoveSelection sel;
    EXPECT_EQ(sel.DoubleClick(list.Rule(3)), MoveSelection::Click::Source);
    // Choosing the same number twice clears both fields, so the next click starts again with a
    // source.
    EXPECT_EQ(sel.DoubleClick(list.Rule(3)), MoveSelection::Click::SameNumber); // "Номера не могут совпадать !!!"
    EXPECT_EQ(sel.Edit1(), "");
    EXPECT_EQ(sel.Edit2(), "");
    EXPECT_EQ(sel.DoubleClick(list.Rule(1)), MoveSelection::Click::Source); // a new selection
    EXPECT_EQ(sel.DoubleClick(list.Rule(4)), MoveSelection::Click::Target);
    // With both numbers chosen, a further click only clears them; the clicked rule is not taken as
    // the source. It takes the second click on rule 1, below, to fill Edit1.
    EXPECT_EQ(sel.DoubleClick(list.Rule(0)), MoveSelection::Click::Restarted); // both were filled
    EXPECT_FALSE(sel.Complete());
    EXPECT_EQ(sel.Edit1(), "");
    EXPECT_EQ(sel.DoubleClick(list.Rule(0)), MoveSelection::Click::Source);
    EXPECT_EQ(sel.Edit1(), "1");
}

TEST_F(Rules, DeleteAndReread) {
    Seed(4);
    list.Open({});
    list.SetCurrent(1);
    // Deleting leaves a gap: r3 and r4 keep their numbers. The current row stays 1, which now
    // shows r3.
    EXPECT_TRUE(list.DeleteCurrent());
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r3=3", "r4=4"}));
    EXPECT_EQ(Shown(list), (Strings{"r1", "r3", "r4"}));
    EXPECT_EQ(list.Current(), 1);

    list.StartInsert(1, 9); // a new row is dropped, not deleted
    EXPECT_TRUE(list.DeleteCurrent());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetState(), RuleList::State::Browse);

    AddRule(0, "r0"); // someone else's change shows at the reread, the record number is kept
    // Row 2 is r4, record 3 when counted from 1. After the reread r0 comes first, so record 3 is
    // then r3: the position is kept, not the rule.
    list.SetCurrent(2);
    EXPECT_TRUE(list.Reread());
    EXPECT_EQ(Shown(list), (Strings{"r0", "r1", "r3", "r4"}));
    EXPECT_EQ(list.RecNo(), 3);
}

class Restore : public Rules {
protected:
    void AimAt(const std::string& host) {
        http.Host = host;
        http.Prog = "20";
        http.Login = net::CredentialString(1234, "tvdemo"); // the service's demo account
        // Limits in milliseconds, so a peer that does not answer fails the test instead of hanging
        // it.
        http.ConnectTimeoutMs = 5000;
        http.ReceiveTimeoutMs = 20000;
    }
    // Declared before http, which is constructed with it; members are initialised in the order of
    // declaration.
    RecordingUi ui;
    net::TConnectHTTP http{ui};
};

TEST_F(Restore, FromOrlamoServiceReplacesTheRulesAndCommits) {
    orlamo::testing::ServiceProcess service({"--quiet"});
    // Port 0 cannot be connected to, so there is no point in going on.
    ASSERT_NE(service.Port(), 0);
    AimAt(service.Host());
    AddRule(1, "mine");
    EXPECT_EQ(RestoreStandardRules(http, db, *tx, ui), RestoreResult::Restored);
    // Compares the whole list, so the question must be asked exactly once.
    EXPECT_EQ(ui.asked, (Strings{std::string(kRestoreCaption) + "|" + std::string(kRestoreQuestion)}));
    EXPECT_EQ(http.Request, "sokr");
    EXPECT_EQ(http.DKey, "");
    tx->Rollback(); // committed: a rollback now takes nothing back
    tx->Start();
    // The service's standard set, numbered from 1 up without gaps.
    const Strings numbers = Column("select PRIOR from SOKR order by PRIOR");
    // Without a minimum, an empty table would pass the numbering loop below.
    ASSERT_GE(numbers.size(), 3u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], std::to_string(i + 1));
    // The user's own rule is gone: the standard set replaces the rules and is not merged into
    // them.
    EXPECT_EQ(Column("select count(*) from SOKR where FIND_TYPE = 'mine'"), (Strings{"0"}));
}

TEST_F(Restore, DeclinedUnreachableOrEmptyLeavesTheRules) {
    Seed(2);
    // A well-formed answer whose payload is empty: the opening marker is followed at once by the
    // closing one.
    const std::string framedEmpty =
        "HTTP/1.0 200 OK\r\n\r\n" + std::string(net::kPayloadOpen) + std::string(net::kPayloadClose);
    orlamo::testing::LoopbackServer empty(orlamo::testing::CannedAnswer{framedEmpty});

    ui.answer = false;
    AimAt("127.0.0.1:" + std::to_string(empty.port()));
    // The question comes before the network: after a "no" the server has seen no request.
    EXPECT_EQ(RestoreStandardRules(http, db, *tx, ui), RestoreResult::Declined);
    EXPECT_TRUE(empty.Requests().empty());

    ui.answer = true;
    // The server answered, but with nothing to run, so the old rules must not be deleted first.
    EXPECT_EQ(RestoreStandardRules(http, db, *tx, ui), RestoreResult::NothingReceived);
    EXPECT_EQ(empty.Requests().size(), 1u);

    const std::string host = "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort());
    AimAt(host);
    EXPECT_EQ(RestoreStandardRules(http, db, *tx, ui), RestoreResult::Unreachable);
    // The same ui served the three attempts, so a single message means that declining and an empty
    // answer told the user nothing.
    EXPECT_EQ(ui.told, (Strings{std::string(net::kUnreachableCaption) + "|" + net::UnreachableMessage(host)}));
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2"}));
}

TEST_F(Restore, AFailingScriptRaisesAndIsNotCommitted) {
    Seed(2);
    // The seeded rules must be committed, or the rollback below would remove them too and the
    // final comparison would fail.
    tx->CommitRetaining();
    // The first statement succeeds and empties the table; the second fails on a table that does
    // not exist. The error thus arrives when the old rules are already deleted within the
    // transaction.
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(net::kPayloadOpen) +
                              "DELETE FROM SOKR;\r\nINSERT INTO NOWHERE VALUES (1);\r\n" +
                              std::string(net::kPayloadClose);
    orlamo::testing::LoopbackServer peer(orlamo::testing::CannedAnswer{reply});
    AimAt("127.0.0.1:" + std::to_string(peer.port()));
    EXPECT_THROW(RestoreStandardRules(http, db, *tx, ui), store::StoreError);
    // Brings the rules back only if the restore has not committed its delete, which is what the
    // test checks.
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2"}));
}
