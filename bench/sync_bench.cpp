// Synchronising 200 table programmes of 300 broadcast items each from the stand-in service on loopback, against
// isql-fb running the same server scripts directly: one script file with CONNECT, the login script (the programme
// rows the items refer to), the 200 item scripts and COMMIT. Each iteration uses two fresh stores (not timed)
// and runs both sides in turns first. Prints the medians and their ratio (goal: synchronisation <= 1.25 x isql).
// Beside them runs the store's own floor for the same work: the login script, then each programme's items stored
// by one prepared INSERT from values already in hand and committed per programme; no exchange, no script text.
#include "net/synchronisation.h"
#include "platform/civil_date.h"
#include "quiet_sync_host.h"
#include "service/server.h"
#include "service/service.h"
#include "store/engine_environment.h"
#include "store/schema.h"
#include "store/script_runner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orlamo;

constexpr int kProgrammes = 200;
constexpr int kItems = 300;

const service::ServiceConfig& Config() {
    static const service::ServiceConfig config = [] {
        service::ServiceConfig c;
        service::SampleOptions sample;
        sample.channels = kProgrammes;
        sample.days = 1;
        sample.items = kItems;
        c.catalogue = service::GenerateCatalogue(sample);
        return c;
    }();
    return config;
}

// What the service sends, as one isql-fb script. With commitEach every programme's items are committed on their own,
// which is what the synchronisation does so that a programme once downloaded survives a crash; without, the whole
// script is one transaction (one flush to disk instead of 200).
std::string IsqlScript(const std::string& location, bool commitEach) {
    std::string s = "CONNECT '" + location + "' USER 'SYSDBA' PASSWORD '" + store::kDefaultStorePassword + "';\r\n";
    s += service::LoginScript(Config().catalogue, {}, 0);
    for (const auto& p : Config().catalogue.programmes)
        if (p.types == "TAB") {
            s += service::ItemScript(p);
            if (commitEach) s += "COMMIT;\r\n";
        }
    return s + "COMMIT;\r\n";
}

struct FreshStore {
    fs::path dir;
    std::string location;
    FreshStore() {
        std::string pattern = (fs::temp_directory_path() / "orlamo-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        location = (dir / store::kStoreFileName).string();
        store::OpenOrCreateStore(location, store::kDefaultStorePassword).Detach();
    }
    ~FreshStore() { fs::remove_all(dir); }
    std::int64_t Items() {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        return store::Query(tx, "SELECT COUNT(*) FROM P")[0][0].AsInt();
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<double> syncTimes, isqlTimes, isqlEachTimes, floorTimes;

// The service answers on its own thread exactly the requests one synchronisation of a fresh store makes.
double RunSync(const FreshStore& fresh, bool& ok) {
    static const service::Service svc(Config());
    service::Server server(svc, {});
    const long requests = 2 + static_cast<long>(Config().catalogue.programmes.size()); // login, sokr, each one
    std::thread serving([&] { server.Serve(requests); });

    const auto start = std::chrono::steady_clock::now();
    store::Database db = store::Database::Attach(fresh.location, store::kStoreUser, store::kDefaultStorePassword);
    store::Transaction tx(db);
    const net::SyncResult r =
        orlamo::bench::SynchroniseWithStandIn(db, tx, "127.0.0.1:" + std::to_string(server.Port()));
    db.Detach();
    const double seconds = Seconds(start);
    serving.join();
    ok = r.end == net::SyncEnd::Completed && r.downloaded == static_cast<int>(Config().catalogue.programmes.size());
    return seconds;
}

double RunIsql(const FreshStore& fresh, bool commitEach, bool& ok) {
    const fs::path file = fresh.dir / "script.sql";
    {
        std::ofstream out(file, std::ios::binary);
        out << IsqlScript(fresh.location, commitEach);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl("/usr/bin/isql-fb", "isql-fb", "-q", "-i", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return Seconds(start);
}

// The floor: what storing the same rows with per-programme commits costs the engine on its own.
double RunFloor(const FreshStore& fresh) {
    const auto start = std::chrono::steady_clock::now();
    store::Database db = store::Database::Attach(fresh.location, store::kStoreUser, store::kDefaultStorePassword);
    store::Transaction tx(db);
    tx.Start();
    store::ScriptRunner(db, tx).Run(service::LoginScript(Config().catalogue, {}, 0));
    tx.Commit();
    tx.Start();
    store::Statement insert(
        tx, "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const auto& p : Config().catalogue.programmes) {
        if (p.types != "TAB") continue;
        tx.Start();
        for (const auto& item : p.items)
            insert.Execute({p.dateKey, platform::FormatDate(item.day), item.efirTime, item.text, "", "", item.anons});
        tx.Commit();
    }
    db.Detach();
    return Seconds(start);
}

void BM_SyncVsIsql(benchmark::State& state) {
    Config();
    bool syncFirst = true;
    for (auto _ : state) {
        FreshStore forSync, forIsql, forIsqlEach, forFloor;
        bool syncOk = false, isqlOk = false, isqlEachOk = false;
        double s = 0, i = 0, e = 0, f = 0;
        if (syncFirst) {
            s = RunSync(forSync, syncOk);
            i = RunIsql(forIsql, false, isqlOk);
            e = RunIsql(forIsqlEach, true, isqlEachOk);
            f = RunFloor(forFloor);
        } else {
            f = RunFloor(forFloor);
            e = RunIsql(forIsqlEach, true, isqlEachOk);
            i = RunIsql(forIsql, false, isqlOk);
            s = RunSync(forSync, syncOk);
        }
        syncFirst = !syncFirst;
        state.SetIterationTime(s);
        syncTimes.push_back(s);
        isqlTimes.push_back(i);
        isqlEachTimes.push_back(e);
        floorTimes.push_back(f);
        if (!syncOk || forSync.Items() != kProgrammes * kItems) state.SkipWithError("the synchronisation failed");
        if (!isqlOk || forIsql.Items() != kProgrammes * kItems) state.SkipWithError("isql-fb failed");
        if (!isqlEachOk || forIsqlEach.Items() != kProgrammes * kItems) state.SkipWithError("isql-fb failed");
        if (forFloor.Items() != kProgrammes * kItems) state.SkipWithError("the floor stored other rows");
    }
    state.counters["isql_s"] = isqlTimes.empty() ? 0 : isqlTimes.back();
}

BENCHMARK(BM_SyncVsIsql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder(); // isql-fb inherits the lock folder
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!syncTimes.empty() && !isqlTimes.empty()) {
        std::printf("median of %zu: synchronisation %.3f s, isql-fb %.3f s, ratio sync/isql %.2f (goal <= 1.25)\n",
                    syncTimes.size(), Median(syncTimes), Median(isqlTimes), Median(syncTimes) / Median(isqlTimes));
        std::printf("isql-fb committing each programme as the synchronisation does: %.3f s, ratio %.2f\n",
                    Median(isqlEachTimes), Median(syncTimes) / Median(isqlEachTimes));
        std::printf("the store's floor (prepared INSERT of values in hand, committed per programme): %.3f s; "
                    "synchronisation / floor %.2f, floor / isql-fb committing each %.2f\n",
                    Median(floorTimes), Median(syncTimes) / Median(floorTimes),
                    Median(floorTimes) / Median(isqlEachTimes));
    }
    return 0;
}
