// A store on a database server, as several desks open it: the first creates it with the creation script, the
// others open that one (also while it is still being made), and the store commands of orlamo-cli open it with the
// login they are given, never with a password on the command line only.
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orlamo::cp1251::literals;
using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

TEST(SharedStore, DesksStartingTogetherAllOpenTheOneStoreTheFirstOfThemCreated) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    const store::StoreLogin login{"SYSDBA", server.Password()};

    constexpr int kDesks = 4;
    std::vector<std::string> failures(kDesks);
    std::vector<std::thread> desks;
    for (int i = 0; i < kDesks; ++i) {
        desks.emplace_back([&, i] {
            try {
                store::Database db = store::OpenOrCreateStore(location, login);
                store::Transaction tx(db);
                tx.Start();
                // The whole schema is there for every desk: the table, its generator and trigger.
                store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values (?, ?)",
                            {store::Value(std::string("desk")), store::Value(std::int64_t{i})});
                tx.Commit();
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (auto& d : desks)
        d.join();
    EXPECT_EQ(failures, std::vector<std::string>(kDesks));

    store::Database db = store::OpenOrCreateStore(location, login);
    store::Transaction tx(db);
    tx.Start();
    EXPECT_EQ(store::Query(tx, "select count(distinct ID) from SOKR")[0][0].AsInt(), kDesks);
    EXPECT_EQ(store::Query(tx, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in "
                               "('PROGRAM', 'P', 'REPL', 'SOKR')")[0][0]
                  .AsInt(),
              4);
}

TEST(SharedStore, AWrongLoginIsRefusedInRussianAndNothingIsCreated) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    const auto folder = server.NewDataFolder();
    const std::string location = server.Location(folder / "ORB.gdb");
    struct Case {
        const char* name;
        store::StoreLogin login;
    } cases[] = {
        {"wrong password", {"SYSDBA", server.Password() + "x"}},
        {"the default password", {"SYSDBA", store::kDefaultStorePassword}},
        {"unknown user", {"DESK", server.Password()}},
    };
    constexpr std::string_view kCannotOpen = "Не удаётся открыть базу данных"_w1251;
    for (const auto& c : cases) {
        try {
            store::OpenOrCreateStore(location, c.login);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const store::StoreError& e) {
            EXPECT_TRUE(e.IsExplained()) << c.name;
            EXPECT_NE(std::string_view(e.what()).find(kCannotOpen), std::string_view::npos) << c.name << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "ORB.gdb"));
}

// orlamo-cli's store commands on a shared store: the password from the environment or a line of standard input
// (out of sight of ps), or from the option; without the right login the command ends with the store's message.
TEST(SharedStore, StoreCommandsOpenItWithTheLoginFromTheEnvironmentStandardInputOrOptions) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()}).Detach();

    const std::string& pw = server.Password();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string user, password; // ORLAMO_DB_USER, ORLAMO_DB_PASSWORD (empty: not set)
        std::string input;
        int exitCode;
    } cases[] = {
        {"password from the environment", {}, "", pw, "", 0},
        {"user and password from the environment", {}, "SYSDBA", pw, "", 0},
        {"password from standard input", {"--db-password", "-"}, "", "", pw + "\n", 0},
        {"password as an option", {"--db-password", pw}, "", "", "", 0},
        {"the option before the environment", {"--db-password", pw}, "", "wrong", "", 0},
        {"no password: Orlamo.ini's default", {}, "", "", "", 1},
        {"unknown user", {"--db-user", "DESK"}, "", pw, "", 1},
        {"standard input ended", {"--db-password", "-"}, "", "", "", 2},
    };
    for (const auto& c : cases) {
        orlamo::testing::ScopedVariable user("ORLAMO_DB_USER", c.user);
        orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", c.password);
        std::vector<std::string> args = {"glue", "--date", "21.12.2015", "--all", "--db", location};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = orlamo::testing::RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        if (c.exitCode == 1) {
            EXPECT_NE(r.err.find("Не удаётся открыть базу данных"), std::string::npos) << r.err;
        }
    }
}
