// Two desks on one store, each with an attachment and a long transaction of its own: a category or a rule is
// written only while the store still holds what the writing desk read, so neither desk silently overwrites what
// the other saved; a change elsewhere that the write does not rest on refuses nothing. The table a desk writes is
// reserved while it writes.
#include "../store/store_fixture.h"
#include "rules/core/category_store.h"
#include "rules/core/reserved_write.h"
#include "rules/core/rule_list.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orlamo;
using namespace orlamo::rules;

namespace {

using Strings = std::vector<std::string>;

// Another desk on the same store.
struct Desk {
    explicit Desk(const std::string& location)
        : db(store::OpenOrCreateStore(location, store::kDefaultStorePassword)), tx(db) {
        tx.Start();
        list.Bind(db, tx);
    }
    store::Database db;
    store::Transaction tx;
    RuleList list;
};

class TwoDesks : public store::testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        list.Bind(db, *tx);
        other.emplace(location);
    }
    // What this desk wrote in its long transaction becomes visible to the other desk (and holds no table).
    void Commit() {
        tx->Commit();
        tx->Start();
    }
    void AddPairs(const std::string& name, const Strings& finds) {
        int num = 0;
        for (const std::string& f : finds)
            store::Exec(*tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)",
                        {store::Value(name), store::Value(f), store::Value(f + "!"), store::Value(++num)});
    }
    // The finds of a category in NUM order, space-separated; "P" stands for the placeholder's.
    std::string Finds(const std::string& name) {
        std::string out;
        for (const ReplPair& p : ReadCategory(*tx, name))
            out += (out.empty() ? "" : " ") + (p.text == kPlaceholderFind ? std::string("P") : p.text);
        return out;
    }
    static std::vector<NumberedPair> Numbered(const std::string& name, const Strings& finds) {
        std::vector<NumberedPair> out;
        for (const std::string& f : finds)
            out.push_back({static_cast<int>(out.size()) + 1, {name, f, f + "!"}});
        return out;
    }
    // Rules numbered 1 ... n, FIND_TYPE "rN".
    void SeedRules(int n) {
        for (int i = 1; i <= n; ++i)
            store::Exec(*tx, "insert into SOKR (FIND_TYPE, PRIOR) values (?, ?)",
                        {store::Value("r" + std::to_string(i)), store::Value(std::int64_t{i})});
    }
    // "FIND_TYPE=PRIOR" of every rule in PRIOR order (then FIND_TYPE), space-separated.
    std::string StoredRules() {
        return Joined(Column("select FIND_TYPE || '=' || PRIOR from SOKR order by PRIOR, FIND_TYPE"));
    }
    static std::string Joined(const Strings& items) {
        std::string out;
        for (const std::string& s : items)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }
    static int RowOf(const RuleList& l, const std::string& find) {
        for (int r = 0; r < l.Count(); ++r)
            if (l.Rule(r).findType == find) return r;
        return -1;
    }

    RuleList list;             // this desk's rule list
    std::optional<Desk> other; // the other desk, ended before this one
};

} // namespace

TEST_F(TwoDesks, ACategoryIsWrittenOnlyWhileItIsAsThisDeskReadIt) {
    // Each case has categories of its own: "<n>C", which this desk writes, and "<n>D", which only the other desk
    // may touch. D holds "d1"; C holds "c1", "c2" when `cExists`.
    enum class Write { Save, Delete, Create };
    enum class Category { C, D };
    const auto theirs = [](Write write, Category which, Strings finds = {"theirs"}) {
        return [=](Desk& o, const std::string& c, const std::string& d) {
            const std::string& name = which == Category::C ? c : d;
            const CategoryRead read = ReadForEditing(o.tx, name);
            if (write == Write::Save) SaveCategory(o.db, o.tx, read, Numbered(name, finds));
            if (write == Write::Delete) DeleteCategory(o.db, o.tx, read);
            if (write == Write::Create) CreateCategory(o.db, o.tx, read);
        };
    };
    const struct {
        const char* what;
        bool cExists;
        std::function<void(Desk&, const std::string& c, const std::string& d)> meanwhile;
        Write mine; // of C; a save stores "mine"
        ChangedElsewhere expected;
        const char* storedC; // afterwards, the finds in NUM order ("P" the placeholder's)
        const char* storedD;
    } cases[] = {
        {"C saved elsewhere, saved here", true, theirs(Write::Save, Category::C), Write::Save,
         ChangedElsewhere::Changed, "theirs", "d1"},
        {"C deleted elsewhere, saved here", true, theirs(Write::Delete, Category::C), Write::Save,
         ChangedElsewhere::Deleted, "", "d1"},
        {"C saved elsewhere, deleted here", true, theirs(Write::Save, Category::C, {"c1", "theirs"}), Write::Delete,
         ChangedElsewhere::Changed, "c1 theirs", "d1"},
        {"C created elsewhere, created here", false, theirs(Write::Create, Category::C), Write::Create,
         ChangedElsewhere::Created, "P", "d1"},
        {"C created elsewhere by a save, saved here as new", false, theirs(Write::Save, Category::C), Write::Save,
         ChangedElsewhere::Created, "theirs", "d1"},
        {"C saved elsewhere unchanged, saved here", true, theirs(Write::Save, Category::C, {"c1", "c2"}), Write::Save,
         ChangedElsewhere::Nothing, "mine", "d1"},
        // Another category changed: nothing this desk read.
        {"D saved elsewhere, C saved here", true, theirs(Write::Save, Category::D), Write::Save,
         ChangedElsewhere::Nothing, "mine", "theirs"},
        {"D deleted elsewhere, C deleted here", true, theirs(Write::Delete, Category::D), Write::Delete,
         ChangedElsewhere::Nothing, "", ""},
        {"D saved elsewhere, C created here", false, theirs(Write::Save, Category::D), Write::Create,
         ChangedElsewhere::Nothing, "P", "theirs"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string nameC = std::to_string(++n) + "C";
        const std::string nameD = std::to_string(n) + "D";
        if (c.cExists) AddPairs(nameC, {"c1", "c2"});
        AddPairs(nameD, {"d1"});
        Commit();

        const CategoryRead read = ReadForEditing(*tx, nameC);
        c.meanwhile(*other, nameC, nameD);
        ChangedElsewhere change = ChangedElsewhere::Nothing;
        switch (c.mine) {
        case Write::Save:
            change = SaveCategory(db, *tx, read, Numbered(nameC, {"mine"}));
            break;
        case Write::Delete:
            change = DeleteCategory(db, *tx, read);
            break;
        case Write::Create:
            change = CreateCategory(db, *tx, read);
            break;
        }
        EXPECT_EQ(change, c.expected);
        EXPECT_EQ(Finds(nameC), c.storedC);
        EXPECT_EQ(Finds(nameD), c.storedD);
    }
}

TEST_F(TwoDesks, ARuleIsWrittenOnlyWhileTheListedRulesAreAsThisDeskReadThem) {
    // This desk lists the rules whose FIND_TYPE contains "r" (r1 ... r4 numbered 1 ... 4); "x9", number 9, is
    // outside its list. The other desk writes first, then this desk; the rules are seeded anew for each case.
    enum class Mine { Edit, Insert, InsertAfter, Delete, Move };
    const auto theyEdit = [](std::string find, RuleField field, std::string text) {
        return [=](RuleList& l) {
            l.SetField(RowOf(l, find), field, text);
            l.Post();
        };
    };
    const auto theyDelete = [](std::string find) {
        return [=](RuleList& l) {
            l.SetCurrent(RowOf(l, find));
            l.DeleteCurrent();
        };
    };
    const auto theyInsertAfter = [](std::string find) {
        return [=](RuleList& l) {
            l.SetCurrent(RowOf(l, find));
            l.InsertAfterCurrent();
            l.SetField(l.PendingRow(), RuleField::FindType, "rtheirs");
            l.Post();
        };
    };
    const auto theyEditR3 = theyEdit("r3", RuleField::FindType, "r3theirs");
    const auto theyEditX9 = theyEdit("x9", RuleField::SpType, "theirs");
    const struct {
        const char* what;
        std::function<void(RuleList& theirs)> meanwhile;
        Mine mine;
        bool written;
        const char* stored; // afterwards
    } cases[] = {
        {"r2 edited elsewhere, r2 edited here", theyEdit("r2", RuleField::FindType, "r2theirs"), Mine::Edit, false,
         "r1=1 r2theirs=2 r3=3 r4=4 x9=9"},
        {"r2 deleted elsewhere, r2 edited here", theyDelete("r2"), Mine::Edit, false, "r1=1 r3=3 r4=4 x9=9"},
        {"a rule inserted elsewhere, r2 edited here", theyInsertAfter("r3"), Mine::Edit, false,
         "r1=1 r2=2 r3=3 rtheirs=4 r4=5 x9=10"},
        {"r3 edited elsewhere, a new rule here", theyEditR3, Mine::Insert, false, "r1=1 r2=2 r3theirs=3 r4=4 x9=9"},
        {"r3 edited elsewhere, insert after r1 here", theyEditR3, Mine::InsertAfter, false,
         "r1=1 r2=2 r3theirs=3 r4=4 x9=9"},
        {"r3 edited elsewhere, r2 deleted here", theyEditR3, Mine::Delete, false, "r1=1 r2=2 r3theirs=3 r4=4 x9=9"},
        {"r3 edited elsewhere, r2 moved after r4 here", theyEditR3, Mine::Move, false,
         "r1=1 r2=2 r3theirs=3 r4=4 x9=9"},
        // Outside this desk's list: nothing it read has changed.
        {"x9 edited elsewhere, r2 edited here", theyEditX9, Mine::Edit, true, "r1=1 r2mine=2 r3=3 r4=4 x9=9"},
        {"x9 edited elsewhere, r2 deleted here", theyEditX9, Mine::Delete, true, "r1=1 r3=3 r4=4 x9=9"},
        {"x9 edited elsewhere, r2 moved after r4 here", theyEditX9, Mine::Move, true, "r1=1 r3=3 r4=4 r2=5 x9=10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store::Exec(*tx, "delete from SOKR");
        SeedRules(4);
        store::Exec(*tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('x9', 9)");
        Commit();

        list.Open({RuleColumn::FindType, "r", RuleColumn::Prior});
        ASSERT_EQ(list.Count(), 4);
        other->list.Open({RuleColumn::FindType, "", RuleColumn::Prior});
        c.meanwhile(other->list);
        ASSERT_FALSE(other->list.Pending());

        bool written = false;
        switch (c.mine) {
        case Mine::Edit:
            ASSERT_TRUE(list.SetField(1, RuleField::FindType, "r2mine"));
            written = list.Post() == RuleList::PostResult::Stored;
            break;
        case Mine::Insert:
            list.StartInsert(4, 5);
            ASSERT_TRUE(list.SetField(4, RuleField::FindType, "rmine"));
            written = list.Post() == RuleList::PostResult::Stored;
            break;
        case Mine::InsertAfter:
            list.SetCurrent(0);
            written = list.InsertAfterCurrent() == RuleList::PostResult::NothingPending;
            break;
        case Mine::Delete:
            list.SetCurrent(1);
            written = list.DeleteCurrent();
            break;
        case Mine::Move: {
            MoveSelection selection;
            selection.DoubleClick(list.Rule(1));
            selection.DoubleClick(list.Rule(3));
            written = PerformMove(list, selection) == MoveResult::Moved;
            EXPECT_FALSE(selection.Complete());
            break;
        }
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(StoredRules(), c.stored);
        if (c.written) continue;
        // Nothing of this desk's is pending: the list shows the rules as the store holds them now.
        EXPECT_FALSE(list.Pending());
        Strings shown;
        for (int r = 0; r < list.Count(); ++r)
            shown.push_back(*list.Rule(r).findType + "=" + std::to_string(*list.Rule(r).prior));
        EXPECT_EQ(
            Joined(shown),
            Joined(Column("select FIND_TYPE || '=' || PRIOR from SOKR where FIND_TYPE like '%r%' order by PRIOR")));
    }
}

TEST_F(TwoDesks, WhileOneDeskWritesATableTheOtherCannotWriteIt) {
    const struct {
        const char* table;
        const char* insert;
    } cases[] = {
        {"REPL", "insert into REPL (NAME, TEXT) values ('probe', 'probe')"},
        {"SOKR", "insert into SOKR (FIND_TYPE, PRIOR) values ('probe', 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        bool refused = false;
        EXPECT_FALSE(WriteReserved(other->db, other->tx, c.table, [&](store::Transaction&) {
            store::Transaction probe(db, store::TransactionOptions{false, {}});
            probe.Start();
            try {
                store::Exec(probe, c.insert);
            } catch (const store::StoreError& e) {
                refused = store::IsRowHeldElsewhere(e);
            }
            probe.Rollback();
            return false;
        }));
        EXPECT_TRUE(refused);
        // Once that write has ended, the table is free again.
        store::Exec(*tx, c.insert);
        Commit();
    }
}
