// Two desks editing the same auto-replace category and the same abbreviation rule on a store served over the
// network: the first desk's save is stored, the second desk's save of what it read before is refused and the store
// keeps the first desk's data, which the second desk is then shown.
#include "platform/w1251_literal.h"
#include "rules/core/category_store.h"
#include "rules/core/rule_list.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/firebird_server.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using orlamo::testing::SharedFirebirdServer;
namespace rules = orlamo::rules;
namespace store = orlamo::store;

namespace {

struct Desk {
    Desk(const std::string& location, const store::StoreLogin& login)
        : db(store::OpenOrCreateStore(location, login)), tx(db) {
        tx.Start();
        list.Bind(db, tx);
    }
    std::vector<std::string> Finds(const std::string& category) {
        std::vector<std::string> out;
        for (const rules::ReplPair& p : rules::ReadCategory(tx, category))
            out.push_back(p.text);
        return out;
    }
    store::Database db;
    store::Transaction tx;
    rules::RuleList list;
};

} // namespace

TEST(SharedStore, TheSecondDeskSavingWhatTheFirstChangedMeanwhileIsRefused) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    const store::StoreLogin login{"SYSDBA", server.Password()};
    Desk first(location, login);
    Desk second(location, login);

    const std::string news(std::string("Новости"_w1251));
    store::Exec(first.tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, 'old', 'new', 1)", {store::Value(news)});
    store::Exec(first.tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('rule', 1)");
    first.tx.Commit();
    first.tx.Start();

    // Both desks have the category and the rule on screen.
    const rules::CategoryRead firstRead = rules::ReadForEditing(first.tx, news);
    const rules::CategoryRead secondRead = rules::ReadForEditing(second.tx, news);
    first.list.Open({});
    second.list.Open({});
    ASSERT_EQ(second.list.Count(), 1);

    EXPECT_EQ(rules::SaveCategory(first.db, first.tx, firstRead, {{1, {news, "first", ""}}}),
              rules::ChangedElsewhere::Nothing);
    EXPECT_EQ(rules::SaveCategory(second.db, second.tx, secondRead, {{1, {news, "second", ""}}}),
              rules::ChangedElsewhere::Changed);
    EXPECT_EQ(second.Finds(news), std::vector<std::string>{"first"});

    ASSERT_TRUE(first.list.SetField(0, rules::RuleField::FindType, "first"));
    EXPECT_EQ(first.list.Post(), rules::RuleList::PostResult::Stored);
    ASSERT_TRUE(second.list.SetField(0, rules::RuleField::FindType, "second"));
    EXPECT_EQ(second.list.Post(), rules::RuleList::PostResult::ChangedElsewhere);
    ASSERT_EQ(second.list.Count(), 1);
    EXPECT_EQ(second.list.Rule(0).findType, "first"); // what the store holds now
    EXPECT_EQ(store::Query(first.tx, "select FIND_TYPE from SOKR")[0][0].AsBytes(), "first");
}
