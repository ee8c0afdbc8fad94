// Several desks synchronising into one store on a server at the same moment, each an orlamo-cli sync of its own
// against one stand-in service: every announced programme is stored once and downloaded once (the service's own
// log counts its getprogram requests), with all its items; the default rules come once; every desk ends normally
// and its status lines count what it downloaded itself.
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/programme_status.h"
#include "store/schema.h"
#include "support/firebird_server.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace orlamo::cp1251::literals;
using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

namespace {

constexpr std::string_view kDownloadedText = ") Загружено - эфир с: ";
constexpr std::string_view kSummaryText = "Всего загружено: ";
constexpr std::string_view kRulesCaptionText = "Восстановлена пустая таблица данных!";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(ConcurrentSync, EachProgrammeIsDownloadedOnceByOneOfTheDesksSyncingTogether) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    orlamo::testing::IsolatedUserConfig config;
    orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", server.Password());
    const int days = 2, items = 15;

    for (const int desks : {2, 4, 8}) {
        SCOPED_TRACE(std::to_string(desks) + " desks");
        const auto folder = server.NewDataFolder();
        const std::string location = server.Location(folder / "ORB.gdb");
        const std::string serviceLog = (folder / "service.log").string();
        orlamo::testing::ServiceProcess service(
            {"--channels", "12", "--days", std::to_string(days), "--items", std::to_string(items)}, serviceLog);
        ASSERT_GT(service.Port(), 0);

        // Every desk starts at once on a store that does not exist yet.
        std::vector<orlamo::testing::RunResult> runs(desks);
        std::vector<std::thread> threads;
        for (int i = 0; i < desks; ++i)
            threads.emplace_back([&, i] {
                runs[i] = orlamo::testing::RunProgram(orlamo::testing::BinDir() / "orlamo-cli",
                                                      {"sync", "--db", location, "--host", service.Host(),
                                                       "--login-name", "tv1234", "--password", "tvdemo"});
            });
        for (auto& t : threads)
            t.join();

        int downloaded = 0, rulesTold = 0;
        for (const auto& run : runs) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // Its own downloads, numbered 1..n, and the summary that counts them.
            int own = 0;
            for (const std::string& line : Lines(run.out))
                if (line.find(kDownloadedText) != std::string::npos) {
                    ++own;
                    EXPECT_EQ(line.rfind(std::to_string(own) + ")", 0), 0u) << run.out;
                }
            EXPECT_NE(run.out.find(std::string(kSummaryText) + std::to_string(own) + " "), std::string::npos)
                << run.out;
            downloaded += own;
            rulesTold += run.err.find(kRulesCaptionText) != std::string::npos;
        }

        const orlamo::testing::ServiceLog log = orlamo::testing::ReadServiceLog(orlamo::testing::ReadFile(serviceLog));
        ASSERT_GT(log.catalogue, 0);
        EXPECT_EQ(static_cast<std::int64_t>(log.getprogram.size()), log.catalogue);
        for (const auto& [key, times] : log.getprogram)
            EXPECT_EQ(times, 1) << "programme " << key << " was asked for " << times << " times";
        EXPECT_EQ(downloaded, log.catalogue);
        EXPECT_EQ(log.sokr, 1);
        EXPECT_EQ(rulesTold, 1);

        store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
        store::Transaction tx(db);
        tx.Start();
        EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM")[0][0].AsInt(), log.catalogue);
        EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM where STATUS is distinct from ?",
                               {store::Value(std::string(store::kStatusNewDownload))})[0][0]
                      .AsInt(),
                  0);
        // Every table programme has its items once; every other one its content.
        EXPECT_EQ(store::Query(tx,
                               "select count(*) from PROGRAM where TYPES = 'TAB' and (select count(*) from P "
                               "where P.DATEKEY = PROGRAM.DATEKEY) <> ?",
                               {store::Value(std::int64_t{days * items})})[0][0]
                      .AsInt(),
                  0);
        EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM where TYPES <> 'TAB' and TEXT is null")[0][0].AsInt(),
                  0);
        EXPECT_GT(store::Query(tx, "select count(*) from PROGRAM where TYPES = 'TAB'")[0][0].AsInt(), 0);
        // The default rules once, not once per desk.
        EXPECT_EQ(store::Query(tx, "select count(*) - count(distinct PRIOR) from SOKR")[0][0].AsInt(), 0);
        EXPECT_GE(store::Query(tx, "select count(*) from SOKR")[0][0].AsInt(), 3);
    }
}
