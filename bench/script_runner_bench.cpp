// The script runner against isql-fb on the same server-style script: 20,000 INSERTs of broadcast items with
// Windows-1251 texts after one programme row, each run on a fresh store. Prints both times and their ratio.
// The store's folder is under TMPDIR (default /tmp): both sides write the same pages with the engine's forced
// writes, so a slow disk narrows the ratio; TMPDIR=/dev/shm shows the work without the disk.
#include "store/engine_environment.h"
#include "store/schema.h"
#include "store/script_runner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orlamo::store;

constexpr int kItems = 20000;
constexpr int kDateKey = 1700000000;

// Russian words of a schedule, Windows-1251.
const char* const kWords[] = {
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",                             // "Новости"
    "\xD5\xF3\xE4\xEE\xE6\xE5\xF1\xF2\xE2\xE5\xED\xED\xFB\xE9", // "Художественный"
    "\xF4\xE8\xEB\xFC\xEC",                                     // "фильм"
    "\xE2\xF0\xE5\xEC\xFF",                                     // "время"
    "\xEF\xEE\xE3\xEE\xE4\xE0",                                 // "погода"
    "\xF1\xE5\xF0\xE8\xE0\xEB",                                 // "сериал"
    "\xC4\xEE\xE1\xF0\xEE\xE5",                                 // "Доброе"
    "\xF3\xF2\xF0\xEE",                                         // "утро"
    "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEB\xFC\xED\xFB\xE9", // "документальный"
    "\xEA\xE0\xED\xE0\xEB",                                     // "канал"
    "\xE3\xE5\xF0\xEE\xE9",                                     // "герой"
    "\xEE\xF2\xE5\xF6'",                                        // "отец'" (a quote to escape)
};

std::string Words(std::mt19937& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    }
    return s;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string ServerScript() {
    std::mt19937 rng(1251);
    std::string s = "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (" +
                    std::to_string(kDateKey) + ", '2024-01-01', " + Quote(Words(rng, 2)) + ", 'R', 'TAB');\r\n";
    for (int i = 0; i < kItems; ++i) {
        char day[16], time[8];
        std::snprintf(day, sizeof day, "2024-01-%02d", 1 + (i / 60) % 28);
        std::snprintf(time, sizeof time, "%d.%02d", (i / 3) % 24, (i * 7) % 60);
        s += "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" +
             std::to_string(kDateKey) + ", '" + day + "', '" + time + "', " + Quote(Words(rng, 5)) + ", " +
             Quote(Words(rng, 1)) + ", " + Quote(Words(rng, 3)) + ", " + Quote(Words(rng, 25)) + ");\r\n";
    }
    return s + "COMMIT WORK;\r\n";
}

const std::string& Script() {
    static const std::string script = ServerScript();
    return script;
}

// A fresh store in its own folder (not timed).
struct FreshStore {
    fs::path dir;
    std::string location;
    FreshStore() {
        std::string pattern = (fs::temp_directory_path() / "orlamo-bench-XXXXXX").string(); // honours TMPDIR
        dir = mkdtemp(pattern.data());
        location = (dir / kStoreFileName).string();
        OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    }
    ~FreshStore() { fs::remove_all(dir); }

    std::int64_t Items() {
        Database db = Database::Attach(location, kStoreUser, kDefaultStorePassword);
        Transaction tx(db);
        tx.Start();
        return Query(tx, "SELECT COUNT(*) FROM P")[0][0].AsInt();
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<double> runnerTimes, isqlTimes;

double RunRunner(const FreshStore& store) {
    auto start = std::chrono::steady_clock::now();
    Database db = Database::Attach(store.location, kStoreUser, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    ScriptRunner runner(db, tx);
    runner.Run(Script());
    tx.Commit();
    db.Detach();
    return Seconds(start);
}

// Whole process: start, connect, the script, its commit, exit.
double RunIsql(const FreshStore& store, bool& ok) {
    const fs::path file = store.dir / "script.sql";
    {
        std::ofstream out(file, std::ios::binary);
        out << "CONNECT '" << store.location << "' USER 'SYSDBA' PASSWORD '" << kDefaultStorePassword << "';\r\n"
            << Script();
    }
    auto start = std::chrono::steady_clock::now();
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

// Each iteration runs both, one after the other and in turns first, so that the machine's changing load and the
// disk's settling after the stores were made fall on both alike. The
// reported time is the runner's; the isql-fb time and the ratio are counters.
void BM_ScriptRunnerVsIsql(benchmark::State& state) {
    Script();
    bool runnerFirst = true;
    for (auto _ : state) {
        FreshStore forRunner, forIsql;
        bool ok = false;
        double runner = 0, isql = 0;
        if (runnerFirst) {
            runner = RunRunner(forRunner);
            isql = RunIsql(forIsql, ok);
        } else {
            isql = RunIsql(forIsql, ok);
            runner = RunRunner(forRunner);
        }
        runnerFirst = !runnerFirst;
        state.SetIterationTime(runner);
        runnerTimes.push_back(runner);
        isqlTimes.push_back(isql);
        if (forRunner.Items() != kItems) state.SkipWithError("the runner stored a wrong number of items");
        if (!ok || forIsql.Items() != kItems) state.SkipWithError("isql-fb failed");
    }
    state.counters["isql_s"] = isqlTimes.empty() ? 0 : isqlTimes.back();
}

BENCHMARK(BM_ScriptRunnerVsIsql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // isql-fb inherits the lock folder, so both sides use the engine alike.
    PrepareEngineLockFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!runnerTimes.empty() && !isqlTimes.empty())
        std::printf("median of %zu: script runner %.3f s, isql-fb %.3f s, ratio runner/isql %.2f (goal <= 0.80)\n",
                    runnerTimes.size(), Median(runnerTimes), Median(isqlTimes),
                    Median(runnerTimes) / Median(isqlTimes));
    return 0;
}
