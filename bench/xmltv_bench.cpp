// XMLTV out of and into the store for 40 channels x 7 days x 40 items (11,200 items, announcements of 25 words):
// export (store read and document; goal under 200 ms) and import (document read and stored; goal under 200 ms),
// the import against the engine's own floor in the same run (goal: at most 1.2 times the floor), and the writer
// and reader alone. The store is the editor benchmarks' one, built once before timing; what an import stores is
// deleted again, untimed, after each run. Then the peak memory of orlamo-cli importing a generated 300 MB
// document into a new store (goal: at most 100 MB), through peak_runner.
#include "editor_bench_store.h"
#include "list/core/xmltv_exchange.h"
#include "platform/civil_date.h"
#include "store/engine_environment.h"
#include "store/imported_programmes.h"
#include "text/xmltv.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures XMLTV conversion by running the list and text code directly on the shared benchmark
// store, and once as a separate process whose memory is reported. The in-process benchmarks take
// their input from that store: one exported document, made on first use, feeds both reading and
// importing. Those that add rows delete them again before their final commit, so the benchmarks
// can follow one another on the same contents. The floor copies rows by SQL under shifted keys,
// which gives the import a yardstick taken on the same machine in the same run.
extern char** environ;

namespace {

using namespace orlamo;
using namespace orlamo::bench;

// The keys run without gaps from kFirstChannelKey, which is why the floor's SQL can select the
// same programmes with a plain BETWEEN.
std::vector<std::int64_t> ChannelKeys() {
    std::vector<std::int64_t> keys;
    for (int c = 0; c < kChannels; ++c)
        keys.push_back(kFirstChannelKey + c);
    return keys;
}

// The static is filled by the first call and then kept, so callers fetch it outside their timed
// loop; otherwise the first iteration would also pay for a whole export. The transaction is closed
// before returning, leaving the store free for the caller's own.
const std::string& Document() {
    static const std::string doc = [] {
        store::Transaction tx(Store().db);
        tx.Start();
        std::string d = list::XmltvDocument(list::ReadXmltvExport(tx, ChannelKeys(), false));
        tx.Commit();
        return d;
    }();
    return doc;
}

void BM_XmltvExportWeekOf40Channels(benchmark::State& state) {
    store::Transaction tx(Store().db);
    // One transaction serves all iterations, so its start and commit stay out of the export time.
    tx.Start();
    const bool adapt = state.range(0) != 0;
    for (auto _ : state) {
        const std::string doc = list::XmltvDocument(list::ReadXmltvExport(tx, ChannelKeys(), adapt));
        benchmark::DoNotOptimize(doc.data());
    }
    tx.Commit();
    // Asked for after the loop because this call may be the one that builds the document.
    state.counters["bytes"] = static_cast<double>(Document().size());
}
BENCHMARK(BM_XmltvExportWeekOf40Channels)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_XmltvImportWeekOf40Channels(benchmark::State& state) {
    const std::string& doc = Document();
    store::Transaction tx(Store().db);
    for (auto _ : state) {
        // Starting the transaction, the check and the cleanup are paused; the timed part is
        // parsing the text and storing the result.
        state.PauseTiming();
        tx.Start();
        state.ResumeTiming();
        const list::XmltvImport result = list::ImportXmltv(tx, text::ReadXmltv(doc));
        state.PauseTiming();
        // 40 x 7 x 40 = 11,200 items are expected. SkipWithError marks the run as failed but does
        // not leave the loop body, so the delete and commit below still run.
        if (result.items != kChannels * kDays * kItemsPerDay) state.SkipWithError("wrong number of items");
        // Without this delete the next iteration would import on top of the rows of this one, and
        // later benchmarks would find a larger store.
        store::Exec(tx, "delete from PROGRAM where " + std::string(store::kImportedCondition));
        tx.Commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XmltvImportWeekOf40Channels)->Unit(benchmark::kMillisecond);

// The engine's own floor for what an import stores: the same 11,200 items copied inside the engine by one
// statement (no message, no conversion, no call per row), committed as the import commits. An import cannot store
// its items faster than this.
void BM_StoreSameItemsInsideTheEngine(benchmark::State& state) {
    // Added to each copied DATEKEY. It has to exceed the number of channels so that copies land
    // beyond the source range: with 40 channels, the source ends at first + 39 and the copies
    // start at first + 100000.
    constexpr std::int64_t kOffset = 100000;
    // BETWEEN includes both ends, hence the - 1 in the last key.
    const std::string first = std::to_string(kFirstChannelKey), last = std::to_string(kFirstChannelKey + kChannels - 1);
    store::Transaction tx(Store().db);
    for (auto _ : state) {
        state.PauseTiming();
        tx.Start();
        // The programme rows are copied before the clock resumes, so the timed statement stores
        // items alone, under programmes that already exist.
        store::Exec(tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, SHIFTTIME, STATUS, "
                    "TYPES) select DATEKEY + " +
                        std::to_string(kOffset) +
                        ", DATEPROG, CHENELID, VARIANT, "
                        "SUBVARIANT, NUM, SHIFTTIME, STATUS, TYPES from PROGRAM where DATEKEY between " +
                        first + " and " + last);
        state.ResumeTiming();
        // The key range in the WHERE clause keeps the statement to the source items, although it
        // reads from and writes to the same table.
        store::Exec(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) select DATEKEY + " +
                            std::to_string(kOffset) +
                            ", DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS from P where "
                            "DATEKEY between " +
                            first + " and " + last);
        // The commit is timed because it is part of the cost of storing. Retaining keeps the
        // transaction usable, so the cleanup below needs no new Start.
        tx.CommitRetaining();
        state.PauseTiming();
        // The copies are recognised purely by key, so any programme with a key above the source
        // range goes too. Keep other benchmark data out of that range.
        store::Exec(tx, "delete from PROGRAM where DATEKEY > " + last);
        tx.Commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreSameItemsInsideTheEngine)->Unit(benchmark::kMillisecond);

void BM_XmltvWrite(benchmark::State& state) {
    store::Transaction tx(Store().db);
    tx.Start();
    // The rows are read once, before the loop, which leaves only the building of the text to be
    // timed.
    const list::XmltvExport exported = list::ReadXmltvExport(tx, ChannelKeys(), false);
    tx.Commit();
    for (auto _ : state)
        benchmark::DoNotOptimize(list::XmltvDocument(exported).data());
}
BENCHMARK(BM_XmltvWrite)->Unit(benchmark::kMillisecond);

void BM_XmltvRead(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::ReadXmltv(doc).data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_XmltvRead)->Unit(benchmark::kMillisecond);

// The import and the engine's floor of the same items, each timed alone in every iteration: the ratio of the sums.
void BM_XmltvImportAgainstTheFloor(benchmark::State& state) {
    const std::string& doc = Document();
    constexpr std::int64_t kOffset = 100000;
    const std::string first = std::to_string(kFirstChannelKey), last = std::to_string(kFirstChannelKey + kChannels - 1);
    store::Transaction tx(Store().db);
    // The counters below rest on these sums. The library's own time for this benchmark covers the
    // whole loop body, cleanup included, and is not the figure to compare.
    double importSeconds = 0, floorSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        tx.Start();
        // Taken after Start, as the floor's clock is below, so neither side is charged for opening
        // its transaction.
        auto t0 = Clock::now();
        const list::XmltvImport result = list::ImportXmltv(tx, text::ReadXmltv(doc));
        importSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (result.items != kChannels * kDays * kItemsPerDay) state.SkipWithError("wrong number of items");
        store::Exec(tx, "delete from PROGRAM where " + std::string(store::kImportedCondition));
        tx.Commit();

        tx.Start();
        store::Exec(tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, SHIFTTIME, STATUS, "
                    "TYPES) select DATEKEY + " +
                        std::to_string(kOffset) +
                        ", DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, SHIFTTIME, STATUS, TYPES from PROGRAM where "
                        "DATEKEY between " +
                        first + " and " + last);
        t0 = Clock::now();
        store::Exec(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) select DATEKEY + " +
                            std::to_string(kOffset) +
                            ", DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS from P where DATEKEY between " + first +
                            " and " + last);
        tx.CommitRetaining();
        floorSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        store::Exec(tx, "delete from PROGRAM where DATEKEY > " + last);
        tx.Commit();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["import_ms"] = importSeconds / n * 1000;
    state.counters["floor_ms"] = floorSeconds / n * 1000;
    // A ratio of sums lets long iterations weigh more than a mean of ratios would. For example,
    // 1.5 s of imports over 1.25 s of floor gives 1.2.
    state.counters["ratio"] = floorSeconds > 0 ? importSeconds / floorSeconds : 0;
}
BENCHMARK(BM_XmltvImportAgainstTheFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

// A generated document of about `megabytes` MB: 200 channels from 1 January 2026, 40 items a day of 25-word
// announcements, as many days as it takes. Gives the number of items.
std::size_t WriteLargeDocument(const std::filesystem::path& file, std::size_t megabytes) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    constexpr int kLargeChannels = 200;
    for (int c = 0; c < kLargeChannels; ++c)
        out << "<channel id=\"ch" << c << ".tv\"><display-name lang=\"ru\">Канал " << c
            << "</display-name></channel>\n";
    static const char* const kWords[] = {"новости", "погода", "спорт",   "фильм",   "сериал", "концерт",
                                         "шоу",     "детям",  "история", "природа", "кино",   "музыка"};
    // Counts the programme lines only; the header and channel list come on top of the requested
    // size.
    std::size_t bytes = 0, items = 0;
    // A fixed seed makes the document the same in each run, so peak figures can be compared.
    unsigned seed = 1;
    // The size is tested once a day, so the last day is always complete and the document can
    // overshoot by up to 200 x 40 = 8,000 items.
    for (std::int64_t day = platform::DaysFromCivil({2026, 1, 1}); bytes < megabytes * 1024 * 1024; ++day) {
        const platform::CivilDate date = platform::CivilFromDays(day);
        char ymd[16];
        std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", date.y, date.m, date.d);
        for (int c = 0; c < kLargeChannels; ++c) {
            for (int i = 0; i < 40; ++i) {
                std::string anons;
                for (int w = 0; w < 25; ++w) {
                    // Unsigned overflow wraps by definition, which this generator relies on. The
                    // word is picked from the upper bits because the low ones repeat quickly: the
                    // first step gives 1103527590, shifted 16838, and 16838 % 12 = 2, "спорт".
                    seed = seed * 1103515245u + 12345u;
                    anons += (w ? " " : "") + std::string(kWords[(seed >> 16) % 12]);
                }
                // Half-hour slots from 06:00, in minutes: i = 3 gives 450, written as 07:30. The %
                // 24 below keeps the hour in two valid digits once the count passes midnight.
                const int minute = 6 * 60 + i * 30;
                char start[32];
                std::snprintf(start, sizeof start, "%s%02d%02d00 +0300", ymd, minute / 60 % 24, minute % 60);
                std::string line = std::string("<programme start=\"") + start + "\" channel=\"ch" + std::to_string(c) +
                                   ".tv\"><title lang=\"ru\">Передача " + std::to_string(i) +
                                   "</title><desc lang=\"ru\">" + anons +
                                   "</desc><category lang=\"ru\">Разное</category></programme>\n";
                bytes += line.size();
                ++items;
                out << line;
            }
        }
    }
    out << "</tv>\n";
    return items;
}

void BM_XmltvImport300MBPeakMemory(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orlamo-xmltv-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Written before the loop and in this process, so generating the text counts towards neither
    // the time nor the measured peak.
    const std::size_t items = WriteLargeDocument(dir / "large.xml", 300);
    const std::string runner = (std::filesystem::path(ORLAMO_BIN_DIR) / "peak_runner").string();
    const std::string cli = (std::filesystem::path(ORLAMO_BIN_DIR) / "orlamo-cli").string();
    const std::string report = (dir / "peak").string(), file = (dir / "large.xml").string();
    long peakKb = 0;
    for (auto _ : state) {
        // Each import has to start from a store that does not exist yet.
        std::filesystem::remove(dir / "ORB.gdb");
        const std::string db = (dir / "ORB.gdb").string();
        std::vector<std::string> args = {runner, report, cli, "xmltv", "import", file, "--db", db};
        // These pointers refer into the strings of args, which must stay alive and unchanged until
        // the spawn; the list ends with the null that posix_spawn requires.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Discards the child's standard output so that it does not mix with the benchmark's
        // report; its error output stays visible.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            state.SkipWithError("peak_runner cannot be started");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the import failed");
        std::ifstream(report) >> peakKb;
    }
    // The file size has to be read before the folder is removed below. This counter uses decimal
    // megabytes, so 300 x 1024 x 1024 bytes show as about 314.6, while the peak is divided by 1024
    // from the reported figure.
    state.counters["document_MB"] = static_cast<double>(std::filesystem::file_size(dir / "large.xml")) / 1e6;
    state.counters["items"] = static_cast<double>(items);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_XmltvImport300MBPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Comes before the benchmarks because they open the store on first use; the spawned import is
    // handed this process's environment.
    store::PrepareEngineLockFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
