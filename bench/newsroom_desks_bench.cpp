// A newsroom's desks synchronising together into one store on a database server (a private Firebird server on
// loopback, tools/private_firebird.sh), against one desk doing all the work alone: 1, 2, 4 and 8 desks, each an
// orlamo-cli sync of its own, all started at once on a store made beforehand (not timed), each run against a
// fresh stand-in service (by default 400 programmes x 300 items). Prints the wall time of the whole and of each
// desk, the ratio of the whole to one desk alone (goal: 4 desks <= 1.2) and the stand-in's getprogram requests
// (goal: exactly one per programme).
//
//   ORLAMO_DESKS_SAMPLE="channels days items" (default "400 1 300")  newsroom_desks_bench
#include "store/database.h"
#include "store/engine_environment.h"
#include "store/schema.h"
#include "support/firebird_server.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Two benchmarks time whole command-line programs from outside: they start them with posix_spawn,
// wait for them and hand the measured wall time to the benchmark library. Each iteration first
// makes an empty store in a new folder and starts a service process, then runs the clock over the
// desks alone, and afterwards turns the service's log or the item count into counters and a
// printed line. One database server lives for the whole process and is started by main before the
// benchmarks run. The run with one desk must come before the larger ones, because it leaves its
// time in AloneSeconds for their ratio. The server's password travels to the desks through the
// environment, which the local-store benchmark changes and then puts back.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace orlamo;
using Clock = std::chrono::steady_clock;

struct Sample {
    int channels = 400, days = 1, items = 300;
};

Sample DesksSample() {
    Sample s;
    // With the variable unset the defaults stand: 400 x 1 x 300 = 120,000 items.
    if (const char* v = std::getenv("ORLAMO_DESKS_SAMPLE")) {
        std::istringstream in(v);
        in >> s.channels >> s.days >> s.items;
        // Fewer than three numbers, as in "400 1", put the stream into a failed state and end the
        // program; text after the third number is not looked at.
        if (!in || s.channels < 1 || s.days < 1 || s.items < 1) {
            std::fprintf(stderr, "ORLAMO_DESKS_SAMPLE must be \"channels days items\"\n");
            std::exit(2);
        }
    }
    return s;
}

// The first call constructs the server and later calls share it until the process exits. A failed
// start ends the program here, so callers need no check of their own.
testing::FirebirdServer& Server() {
    static testing::FirebirdServer server;
    if (!server.Started()) {
        std::fprintf(stderr, "no database server: %s\n", server.Failure().c_str());
        std::exit(1);
    }
    return server;
}

// Starts a program without waiting for it; the caller must reap the returned pid. The first word
// has to be a path, as posix_spawn does not search PATH.
pid_t StartDesk(const std::vector<std::string>& words, const fs::path& out, const fs::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, so the desks' output stays out of the benchmark's own
    // report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // The pointers borrow from `words`, which outlives the spawn; posix_spawn wants non-const
    // pointers and a null at the end.
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Zero means that no run with one desk has been measured yet.
double& AloneSeconds() {
    static double seconds = 0;
    return seconds;
}

void BM_DesksSyncTogether(benchmark::State& state) {
    const int desks = static_cast<int>(state.range(0));
    const Sample sample = DesksSample();
    testing::FirebirdServer& server = Server();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = server.NewDataFolder();
        const std::string location = server.Location(folder / store::kStoreFileName);
        // Creating the store here keeps that work out of the measured time, and this connection is
        // let go before a desk starts.
        store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()}).Detach();
        const fs::path serviceLog = folder / "service.log";
        testing::ServiceProcess service({"--channels", std::to_string(sample.channels), "--days",
                                         std::to_string(sample.days), "--items", std::to_string(sample.items)},
                                        serviceLog.string());
        if (service.Port() == 0) {
            state.SkipWithError("the stand-in service did not start");
            return;
        }
        state.ResumeTiming();

        const auto start = Clock::now();
        // Maps each pid to its desk number, since the desks may end in any order.
        std::map<pid_t, int> running;
        for (int d = 0; d < desks; ++d) {
            const std::string n = std::to_string(d);
            running[StartDesk({(testing::BinDir() / "orlamo-cli").string(), "sync", "--db", location, "--host",
                               service.Host(), "--login-name", "tv1234", "--password", "tvdemo"},
                              folder / ("desk" + n + ".out"), folder / ("desk" + n + ".err"))] = d;
        }
        std::vector<double> deskSeconds(desks);
        bool failed = false;
        while (!running.empty()) {
            int status = 0;
            const pid_t pid = wait(&status);
            if (pid < 0) break;
            const auto it = running.find(pid);
            // wait() reports the end of any child of this process, so a pid that is not a desk's
            // is passed over.
            if (it == running.end()) continue;
            // Counted from the common start, not from the desk's own spawn, so the slowest desk's
            // figure comes close to the whole.
            deskSeconds[it->second] = std::chrono::duration<double>(Clock::now() - start).count();
            // Death by a signal counts as a failure just as a non-zero exit status does.
            failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
            running.erase(it);
        }
        const double whole = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(whole);

        state.PauseTiming();
        if (failed) state.SkipWithError("a desk's synchronisation failed: see its .err file");
        // Read after the desks have been waited for, as requests made later would be missing from
        // the count.
        const testing::ServiceLog count = testing::ReadServiceLog(testing::ReadFile(serviceLog));
        const long requests = count.GetprogramRequests();
        // With 403 requests and 400 entries in getprogram, 3 are repeated.
        const long repeated = requests - static_cast<long>(count.getprogram.size());
        if (desks == 1) AloneSeconds() = whole;
        // Sorting gives up the order by desk number, so that front and back are the earliest and
        // the latest finish.
        std::sort(deskSeconds.begin(), deskSeconds.end());
        state.counters["programmes"] = static_cast<double>(count.catalogue);
        state.counters["getprogram"] = static_cast<double>(requests);
        state.counters["repeated"] = static_cast<double>(repeated);
        state.counters["desk_first_s"] = deskSeconds.front();
        state.counters["desk_last_s"] = deskSeconds.back();
        // If one desk alone took 10 s and this run 12 s, the ratio is 1.2. When the one-desk run
        // was filtered out, the counter is left out and the printed line shows 0.00.
        if (AloneSeconds() > 0) state.counters["vs_alone"] = whole / AloneSeconds();
        std::printf("%d desk(s): whole %.2f s (%.1f us per item), desks %.2f .. %.2f s, %.2f x one desk alone; %ld "
                    "getprogram requests for %ld programmes (%ld repeated)\n",
                    desks, whole, whole / (static_cast<double>(sample.channels) * sample.days * sample.items) * 1e6,
                    deskSeconds.front(), deskSeconds.back(), AloneSeconds() > 0 ? whole / AloneSeconds() : 0.0,
                    requests, count.catalogue, repeated);
        std::fflush(stdout);
        state.ResumeTiming();
    }
}
// Arg(1) stands first because benchmarks run in the order registered and the others divide by its
// time. Manual time makes the value given to SetIterationTime the reported one.
BENCHMARK(BM_DesksSyncTogether)
    ->ArgName("desks")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The same synchronisation by one desk into a store beside the program (an embedded store), in turns with the server
// runs: per item, to set against one desk on the server (goal: the server store within 1.5 times of this).
void BM_OneDeskLocalStore(benchmark::State& state) {
    const Sample sample = DesksSample();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = Server().NewDataFolder();
        // A plain path, not passed through Server().Location(), is what makes this store a local
        // one; the server only supplies the folder.
        const fs::path location = folder / store::kStoreFileName;
        store::OpenOrCreateStore(location.string(), store::kDefaultStorePassword).Detach();
        const fs::path serviceLog = folder / "service.log";
        testing::ServiceProcess service({"--channels", std::to_string(sample.channels), "--days",
                                         std::to_string(sample.days), "--items", std::to_string(sample.items)},
                                        serviceLog.string());
        if (service.Port() == 0) {
            state.SkipWithError("the stand-in service did not start");
            return;
        }
        // Copied into a string because the pointer from getenv may not outlive the unsetenv below.
        const std::string serverPassword = std::getenv("ORLAMO_DB_PASSWORD") ? std::getenv("ORLAMO_DB_PASSWORD") : "";
        unsetenv("ORLAMO_DB_PASSWORD"); // the local store keeps its own login
        state.ResumeTiming();
        const auto start = Clock::now();
        const pid_t pid = StartDesk({(testing::BinDir() / "orlamo-cli").string(), "sync", "--db", location.string(),
                                     "--host", service.Host(), "--login-name", "tv1234", "--password", "tvdemo"},
                                    folder / "desk.out", folder / "desk.err");
        int status = 0;
        // Waits for this one pid, so the end of another child cannot be taken for the desk's.
        waitpid(pid, &status, 0);
        const double whole = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(whole);
        state.PauseTiming();
        // Restored once the desk has ended, as desks started later inherit this environment.
        setenv("ORLAMO_DB_PASSWORD", serverPassword.c_str(), 1);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the synchronisation failed");
        // With the default sample, 120,000 items in 6 s come to 50 us per item.
        const double items = static_cast<double>(sample.channels) * sample.days * sample.items;
        state.counters["us_per_item"] = whole / items * 1e6;
        std::printf("1 desk into a local store: %.2f s, %.1f us per item\n", whole, whole / items * 1e6);
        std::fflush(stdout);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OneDeskLocalStore)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Other work on the machine lengthens wall times, so the load is printed on both sides of the
// runs.
void PrintLoad(const char* when) {
    std::ifstream in("/proc/loadavg");
    std::string load;
    std::getline(in, load);
    std::printf("load average %s: %s\n", when, load.c_str());
}

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder();
    benchmark::Initialize(&argc, argv);
    testing::IsolatedUserConfig config; // the desks' settings stay out of the user's
    // The desks get no database password among their arguments; they inherit this variable through
    // the environ that StartDesk passes on. The call to Server() also starts the server here,
    // ahead of the first benchmark.
    testing::ScopedVariable password("ORLAMO_DB_PASSWORD", Server().Password());
    PrintLoad("before");
    benchmark::RunSpecifiedBenchmarks();
    PrintLoad("after");
    benchmark::Shutdown();
    return 0;
}
