// The cost of sharing a local store between processes: a synchronisation of the stand-in's 100 channels of 300 items
// each on loopback into a fresh store, the day gluing of all its table programmes, and 20 fills of the main window's
// list, each measured in a process whose engine opens a store for one process (the Super mode) and in one whose
// engine lets several processes share it (SuperClassic), in turns, in one run. Prints the medians of each mode and
// the shared mode's cost; the goal for choosing the shared mode by default is a cost of at most 15 % on each.
#include "editor/core/day_gluing.h"
#include "list/core/list_query.h"
#include "platform/civil_date.h"
#include "quiet_sync_host.h"
#include "service/server.h"
#include "service/service.h"
#include "store/engine_environment.h"
#include "store/schema.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orlamo;

constexpr int kProgrammes = 100;
constexpr int kItems = 300;
constexpr int kListFills = 20;
constexpr int kRuns = 5; // of each mode

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One child's work: the three timings, or all zero when a step failed.
std::array<double, 3> Work() {
    service::ServiceConfig config;
    service::SampleOptions sample;
    sample.channels = kProgrammes;
    sample.days = 1;
    sample.items = kItems;
    config.catalogue = service::GenerateCatalogue(sample);
    const service::Service svc(config);

    std::string pattern = (fs::temp_directory_path() / "orlamo-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const std::string location = (dir / store::kStoreFileName).string();
    std::array<double, 3> times{};
    {
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);

        service::Server server(svc, {});
        std::thread serving([&] { server.Serve(2 + static_cast<long>(config.catalogue.programmes.size())); });
        auto start = std::chrono::steady_clock::now();
        const net::SyncResult r = bench::SynchroniseWithStandIn(db, tx, "127.0.0.1:" + std::to_string(server.Port()));
        times[0] = Seconds(start);
        serving.join();
        if (r.end != net::SyncEnd::Completed) times[0] = 0;

        tx.Start();
        const std::string date = platform::FormatDate(sample.startDate);
        editor::GlueRequest request;
        request.dateText = date;
        request.dayName = platform::DefaultDayNames();
        request.monthName = platform::DefaultMonthNames();
        for (const editor::GlueChannel& channel : editor::ReadGlueChannels(tx, date))
            request.keys.push_back(channel.dateKey);
        std::size_t rows = 0;
        start = std::chrono::steady_clock::now();
        editor::GlueDaysRowByRow(tx, request, [&](const text::TableRow&) { ++rows; });
        times[1] = Seconds(start);
        if (rows == 0) times[1] = 0;
        std::fprintf(stderr, "%zu glued rows, ", rows);

        const std::string sql = list::ListQuery(list::DateCondition(date), list::VariantCondition(0));
        std::size_t listed = 0;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kListFills; ++i)
            listed += list::ReadRows(tx, sql).size();
        times[2] = Seconds(start);
        if (listed == 0) times[2] = 0;
        std::fprintf(stderr, "%zu listed rows a fill\n", listed / kListFills);
        tx.Commit();
    }
    fs::remove_all(dir);
    return times;
}

// Runs this program as a child in `mode` and reads its three timings.
std::array<double, 3> RunChild(const char* self, const char* mode) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(self, self, "--child", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::array<double, 3> t{};
    if (std::sscanf(text.c_str(), "%lf %lf %lf", &t[0], &t[1], &t[2]) != 3) return {};
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        store::SetLocalStoreSharing(std::strcmp(argv[2], "shared") == 0 ? store::LocalStoreSharing::SeveralProcesses
                                                                        : store::LocalStoreSharing::OneProcess);
        const std::array<double, 3> t = Work();
        std::printf("%.6f %.6f %.6f\n", t[0], t[1], t[2]);
        return 0;
    }
    store::PrepareEngineLockFolder(); // one lock folder for every child
    const char* self = "/proc/self/exe";
    std::string exe = fs::read_symlink(self).string();
    std::array<std::vector<double>, 3> one, shared;
    for (int run = 0; run < kRuns; ++run) {
        const bool sharedFirst = run % 2 == 1;
        for (int k = 0; k < 2; ++k) {
            const bool isShared = (k == 0) == sharedFirst;
            const std::array<double, 3> t = RunChild(exe.c_str(), isShared ? "shared" : "one");
            if (t[0] == 0 || t[1] == 0 || t[2] == 0) {
                std::fprintf(stderr, "a run in the %s mode failed\n", isShared ? "shared" : "one-process");
                return 1;
            }
            for (int i = 0; i < 3; ++i)
                (isShared ? shared : one)[static_cast<std::size_t>(i)].push_back(t[static_cast<std::size_t>(i)]);
        }
    }
    const char* names[] = {"sync (100 channels)", "glue (all, one date)", "list fill (x20)"};
    std::printf("%-24s %12s %12s %8s\n", "median of 5", "one process", "shared", "cost");
    double worst = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double a = Median(one[i]), b = Median(shared[i]);
        worst = std::max(worst, b / a - 1);
        std::printf("%-24s %10.3f s %10.3f s %+7.1f %%\n", names[i], a, b, 100 * (b / a - 1));
    }
    std::printf("largest cost of the shared mode: %+.1f %% (the goal for the default: at most +15 %%)\n", 100 * worst);
    return 0;
}
