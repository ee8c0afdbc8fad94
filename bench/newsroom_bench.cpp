// orlamo-cli's store paths at a newsroom's size, each run as a whole process on a copy of a large store (the copy
// is not timed): `glue --all` of one broadcast day, `export` of every programme of the date, and `sync` of 50 new
// programmes from the stand-in service; and the re-read of 20 table programmes (the list's "Перечитать эту
// программу", which has no command of its own) in a child process of this one. The store is what one
// synchronisation from the stand-in service brings (by default 1,000 channels x 4 days x 300 items), made once and
// kept in the build folder under a name of its parameters, so later runs start at once.
//
// The 50 new programmes are a stand-in catalogue of 46 table programmes of the store's size (days x items each)
// and its four others, on air a while after the store's programmes: saved later, no key of theirs is in the store,
// so the stand-in announces all 50 to it. The re-read asks a stand-in with the store's own catalogue.
//
// Beside the gluing and the export run their floors: the engine alone reading what each of them reads (the day's
// items with their three texts; each programme's items with their two), in a child process that does nothing with
// the rows but count them.
//
// Each benchmark prints its figure per item or per programme, CPU (user + system) and wall, and the process's peak
// memory. With ORLAMO_BENCH_CLI_BEFORE naming another build's orlamo-cli, that program runs the same work in turns
// with this build's, so both meet the same load; the load average is printed before and after.
//
//   ORLAMO_NEWSROOM="channels days items" (default "1000 4 300")  ORLAMO_BENCH_CLI_BEFORE=/path/orlamo-cli
//   newsroom_bench [--benchmark_filter=...]
#include "newsroom_store.h"
#include "platform/w1251_literal.h"
#include "store/engine_environment.h"
#include "support/service_process.h"
#include "support/test_support.h"
#include "text/tsv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orlamo;
using namespace orlamo::bench;
using namespace orlamo::cp1251::literals;

constexpr const char* kDate = "14.12.2026"; // the programmes' date and the glued broadcast day

constexpr int kNewProgrammes = 50;
constexpr int kNewTables = kNewProgrammes - 4; // the stand-in adds a text, an announcement, a correction and a file
constexpr int kRereads = 20;

const StoreShape& NewsroomShape() {
    static const StoreShape shape = ShapeFromEnvironment("ORLAMO_NEWSROOM", StoreShape{});
    return shape;
}

const fs::path& NewsroomStore() {
    static const fs::path file = CachedStore(NewsroomShape());
    return file;
}

// The stand-in with this sample, started once and ended with the program.
testing::ServiceProcess& StandIn(const StoreShape& sample) {
    static std::map<std::string, std::unique_ptr<testing::ServiceProcess>> running;
    const std::vector<std::string> args = {"--quiet",
                                           "--channels",
                                           std::to_string(sample.channels),
                                           "--days",
                                           std::to_string(sample.days),
                                           "--items",
                                           std::to_string(sample.items),
                                           "--start-date",
                                           platform::FormatDate(sample.start)};
    std::string name;
    for (const std::string& a : args)
        name += a + " ";
    auto& service = running[name];
    if (!service) {
        service = std::make_unique<testing::ServiceProcess>(args);
        if (service->Port() == 0) {
            std::fprintf(stderr, "the stand-in service did not start (orlamo-service %s)\n", name.c_str());
            std::exit(1);
        }
    }
    return *service;
}

// The 50 programmes the store has not got: the store's programmes were saved over the days before their first day
// on air, about ten minutes apart; these go on air so much later that they were saved after all of those.
StoreShape NewProgrammesSample() {
    const StoreShape& store = NewsroomShape();
    StoreShape sample = store;
    sample.channels = kNewTables;
    const std::int64_t savedDays = (static_cast<std::int64_t>(store.channels) + 4) * 600 / 86400 + 1;
    sample.start = platform::CivilFromDays(platform::DaysFromCivil(store.start) + savedDays + 4);
    return sample;
}

std::string Cli(bool before) {
    if (before) return std::getenv("ORLAMO_BENCH_CLI_BEFORE");
    return std::string(ORLAMO_BIN_DIR) + "/orlamo-cli";
}

// The lines of a file (with `numberedOnly`, those that start with a digit), read a piece at a time so that this
// process stays small.
std::size_t CountLines(const fs::path& file, bool numberedOnly) {
    std::ifstream in(file, std::ios::binary);
    std::size_t n = 0;
    bool lineStart = true;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            const char c = buf[i];
            if (lineStart && (!numberedOnly || (c >= '0' && c <= '9'))) ++n;
            lineStart = c == '\n';
        }
    }
    return n;
}

// Figures per unit (in 1/scale seconds), and per broadcast item in microseconds when the units hold `items`.
void Report(benchmark::State& state, const Run& r, std::size_t units, double scale, std::size_t items = 0) {
    state.SetIterationTime(r.wall);
    state.counters["units"] = static_cast<double>(units);
    state.counters["cpu_per_unit"] = r.cpu / static_cast<double>(units) * scale;
    state.counters["wall_per_unit"] = r.wall / static_cast<double>(units) * scale;
    if (items > 0) state.counters["wall_us_per_item"] = r.wall / static_cast<double>(items) * 1e6;
    state.counters["peak_MB"] = static_cast<double>(r.peakKb) / 1024.0;
}

// glue --all of one broadcast day: per glued item, in microseconds.
void BM_GlueDayPerItem(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const fs::path out = copy.dir / "glued.tsv";
        const Run r =
            RunProcess({Cli(before), "glue", "--db", copy.db.string(), "--date", kDate, "--day", kDate, "--all"}, out);
        Report(state, r, CountLines(out, true), 1e6);
    }
}

// export of every programme of the date: per programme, in milliseconds.
void BM_ExportPerProgramme(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const fs::path out = copy.dir / "paths.txt";
        const Run r = RunProcess(
            {Cli(before), "export", "--db", copy.db.string(), "--date", kDate, "--out", (copy.dir / "out").string()},
            out);
        Report(state, r, CountLines(out, false), 1e3);
    }
}

// glue --all of the whole week: per glued item, in microseconds.
void BM_GlueWeekPerItem(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const fs::path out = copy.dir / "glued.tsv";
        const Run r = RunProcess({Cli(before), "glue", "--db", copy.db.string(), "--date", kDate, "--all"}, out);
        Report(state, r, CountLines(out, true), 1e6);
    }
}

// xmltv export --all of the date: per programme, in milliseconds (goal: peak <= 100 MB for 5,000 programmes).
void BM_XmltvExportPerProgramme(benchmark::State& state, bool before) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const fs::path out = copy.dir / "export.xml";
        const Run r =
            RunProcess({Cli(before), "xmltv", "export", "--db", copy.db.string(), "--date", kDate, "--all"}, out);
        std::size_t programmes = 0;
        {
            std::ifstream in(out);
            for (std::string line; std::getline(in, line);)
                programmes += line.rfind("  <channel id=", 0) == 0;
        }
        Report(state, r, programmes, 1e3);
        state.counters["output_MB"] = static_cast<double>(fs::file_size(out)) / (1 << 20);
    }
}

// The glued day of the store as a table file, made once beside the store (by this build's gluing).
const fs::path& GluedDayFile() {
    static const fs::path file = [] {
        const fs::path f = NewsroomStore().parent_path() / "glued-day.tsv";
        if (!fs::exists(f)) {
            StoreCopy copy(NewsroomStore());
            RunProcess({Cli(false), "glue", "--db", copy.db.string(), "--date", kDate, "--day", kDate, "--all"}, f);
        }
        return f;
    }();
    return file;
}

// The store's abbreviation rules (the service's default ones) as a rules file, made once beside the store.
const fs::path& RulesFile() {
    static const fs::path file = [] {
        const fs::path f = NewsroomStore().parent_path() / "rules.tsv";
        StoreCopy copy(NewsroomStore());
        std::string tsv;
        {
            store::Database db =
                store::Database::Attach(copy.db.string(), store::kStoreUser, store::kDefaultStorePassword);
            store::Transaction tx(db);
            tx.Start();
            for (const store::Row& r :
                 store::Query(tx, "select PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE from SOKR order by PRIOR")) {
                for (std::size_t c = 0; c < 5; ++c) {
                    if (c > 0) tsv += '\t';
                    if (r[c].IsNull()) continue;
                    tsv += r[c].kind() == store::Value::Kind::Int ? std::to_string(r[c].AsInt())
                                                                  : text::EscapeTsvField(r[c].AsBytes());
                }
                tsv += '\n';
            }
            tx.Commit();
            db.Detach();
        }
        std::ofstream(f, std::ios::binary) << tsv;
        return f;
    }();
    return file;
}

// A text command on the glued day: per row, in microseconds; the goal for dedupe and abbreviate is a peak of at
// most twice the input and 10 MB (goal_MB).
void TextCommandOnGluedDay(benchmark::State& state, bool before, const std::vector<std::string>& words) {
    const fs::path& input = GluedDayFile();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = fs::temp_directory_path() / "orlamo-newsroom-text.tsv";
        std::vector<std::string> argv = {Cli(before)};
        argv.insert(argv.end(), words.begin(), words.end());
        state.ResumeTiming();
        const Run r = RunProcess(argv, out, input);
        Report(state, r, CountLines(input, false), 1e6);
        state.counters["input_MB"] = static_cast<double>(fs::file_size(input)) / (1 << 20);
        state.counters["goal_MB"] = 2 * static_cast<double>(fs::file_size(input)) / (1 << 20) + 10;
        fs::remove(out);
    }
}

void BM_DedupeGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"dedupe"});
}

void BM_AbbreviateGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"abbreviate", "--rules", RulesFile().string()});
}

// The other text commands on the glued day, each written as it goes (same goal): the XML packet, the variant,
// a case change and an auto-replace run on the text (line by line) and on a column.
const fs::path& PairsFile() {
    static const fs::path file = [] {
        const fs::path f = NewsroomStore().parent_path() / "pairs.tsv";
        std::ofstream(f, std::ios::binary) << "серия\tс.\nТ/с\tт/с\nНовости\tИзвестия\n[12+]\tDel\n"_w1251;
        return f;
    }();
    return file;
}

void BM_XmlGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"xml"});
}

void BM_VariantGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"variant"});
}

void BM_CaseGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"case", "sentence"});
}

void BM_AutoReplaceGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"autoreplace", "--pairs", PairsFile().string()});
}

void BM_AutoReplaceColumnGluedDay(benchmark::State& state, bool before) {
    TextCommandOnGluedDay(state, before, {"autoreplace", "--pairs", PairsFile().string(), "--column", "3"});
}

// sync of the 50 new programmes into the store: per programme, in milliseconds, and per item.
void BM_SyncNewPerProgramme(benchmark::State& state, bool before) {
    const StoreShape sample = NewProgrammesSample();
    const std::string host = StandIn(sample).Host();
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const fs::path out = copy.dir / "status.txt";
        const Run r = RunProcess({Cli(before), "sync", "--db", copy.db.string(), "--host", host, "--login-name",
                                  "tv1234", "--password", "tvdemo"},
                                 out);
        const std::size_t downloaded = CountLines(out, true); // a status line per programme stored
        if (downloaded != kNewProgrammes) state.SkipWithError("the synchronisation did not store 50 programmes");
        Report(state, r, downloaded, 1e3, static_cast<std::size_t>(kNewTables) * sample.days * sample.items);
    }
}

// Runs `work` on the open store in a child process (the figures are the child's own), then commits and detaches;
// `units` is what `work` counted. Exits when the child failed.
Run InChild(const fs::path& storeFile, const char* what,
            const std::function<std::size_t(store::Database&, store::Transaction&)>& work, std::size_t& units) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        int status = 0;
        try {
            store::Database db =
                store::Database::Attach(storeFile.string(), store::kStoreUser, store::kDefaultStorePassword);
            store::Transaction tx(db);
            tx.Start();
            const std::size_t n = work(db, tx);
            if (::write(pipeEnds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) status = 1;
            tx.Commit();
            db.Detach();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", what, e.what());
            status = 1;
        }
        std::fflush(nullptr);
        _exit(status);
    }
    close(pipeEnds[1]);
    const Run r = WaitForChild(pid, start, what);
    if (::read(pipeEnds[0], &units, sizeof units) != static_cast<ssize_t>(sizeof units)) units = 0;
    close(pipeEnds[0]);
    return r;
}

// Re-reads `count` table programmes of the store one after the other, as the list's context menu does, in a child
// process; the child fails when one did not come.
Run RereadInChild(const fs::path& storeFile, const std::string& host, int count) {
    std::size_t reread = 0;
    return InChild(
        storeFile, "the re-read",
        [&](store::Database& db, store::Transaction& tx) {
            const auto tables = store::Query(tx, "select DATEKEY from PROGRAM where TYPES = 'TAB' order by DATEKEY");
            StandInSync standIn(db, tx, host);
            for (int i = 0; i < count; ++i) {
                const std::size_t row = static_cast<std::size_t>(i) * tables.size() / static_cast<std::size_t>(count);
                if (standIn.sync.Reread(std::to_string(tables.at(row)[0].AsInt()), "TAB").end != net::RereadEnd::Reread)
                    throw std::runtime_error("a programme did not come");
            }
            return static_cast<std::size_t>(count);
        },
        reread);
}

// The gluing's floor: the items of the day with their texts, read as the gluing's query reads them (the date's
// programmes first, then each one's items), counted.
std::size_t ReadGluedItems(store::Transaction& tx) {
    std::size_t n = 0;
    store::Statement(tx, "select P.DATEKEY, " + store::InlineBlob("P.EFIRTIME") + ", " + store::InlineBlob("P.TEXT") +
                             ", P.TYPES, " + store::InlineBlob("P.NAME") +
                             ", P.DATEPROG, PROGRAM.CHENELID, PROGRAM.SHIFTTIME, PROGRAM.NUM, P.ID from PROGRAM left "
                             "join P on PROGRAM.DATEKEY = P.DATEKEY where PROGRAM.DATEPROG = '" +
                             std::string(kDate) + "' and P.DATEKEY is not null and P.DATEPROG = '" +
                             std::string(kDate) + "'")
        .ForEachRow({}, [&](store::Row&&) { ++n; });
    return n;
}

// The export's floor: each programme's items with the two texts the export reads, by one prepared statement;
// counts the programmes.
std::size_t ReadExportedItems(store::Transaction& tx) {
    const auto keys =
        store::Query(tx, "select DATEKEY from PROGRAM where DATEPROG = '" + std::string(kDate) + "' order by NUM");
    store::Statement items(tx, "select " + store::InlineBlob("EFIRTIME") + ", " + store::InlineBlob("TEXT") +
                                   " from P where DATEKEY = ? order by ID + 0");
    std::size_t rows = 0;
    for (const store::Row& key : keys)
        items.ForEachRow({key[0]}, [&](store::Row&&) { ++rows; });
    return rows > 0 ? keys.size() : 0;
}

// A floor on a fresh copy of the store in each iteration: figures per unit in 1/scale seconds.
void MeasureFloor(benchmark::State& state, std::size_t (*read)(store::Transaction&), double scale) {
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        std::size_t units = 0;
        const Run r = InChild(
            copy.db, "the floor", [&](store::Database&, store::Transaction& tx) { return read(tx); }, units);
        Report(state, r, units, scale);
    }
}

void BM_GlueFloorPerItem(benchmark::State& state) {
    MeasureFloor(state, ReadGluedItems, 1e6);
}

void BM_ExportFloorPerProgramme(benchmark::State& state) {
    MeasureFloor(state, ReadExportedItems, 1e3);
}

// Re-read of 20 table programmes: per programme, in milliseconds, and per item.
void BM_RereadPerProgramme(benchmark::State& state) {
    const StoreShape& shape = NewsroomShape();
    const std::string host = StandIn(shape).Host();
    for (auto _ : state) {
        state.PauseTiming();
        StoreCopy copy(NewsroomStore());
        state.ResumeTiming();
        const Run r = RereadInChild(copy.db, host, kRereads);
        Report(state, r, kRereads, 1e3, static_cast<std::size_t>(kRereads) * shape.days * shape.items);
    }
}

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder(); // orlamo-cli inherits the lock folder
    benchmark::Initialize(&argc, argv);
    testing::IsolatedUserConfig config; // orlamo-cli sync reads no user's settings
    NewsroomStore();
    const bool withBefore = std::getenv("ORLAMO_BENCH_CLI_BEFORE") != nullptr;
    // Three rounds of each workload; in each round the other build runs first, then this one.
    using Workload = void (*)(benchmark::State&, bool);
    const std::pair<const char*, Workload> workloads[] = {
        {"BM_GlueDayPerItem", BM_GlueDayPerItem},
        {"BM_GlueWeekPerItem", BM_GlueWeekPerItem},
        {"BM_ExportPerProgramme", BM_ExportPerProgramme},
        {"BM_XmltvExportPerProgramme", BM_XmltvExportPerProgramme},
        {"BM_DedupeGluedDay", BM_DedupeGluedDay},
        {"BM_AbbreviateGluedDay", BM_AbbreviateGluedDay},
        {"BM_XmlGluedDay", BM_XmlGluedDay},
        {"BM_VariantGluedDay", BM_VariantGluedDay},
        {"BM_CaseGluedDay", BM_CaseGluedDay},
        {"BM_AutoReplaceGluedDay", BM_AutoReplaceGluedDay},
        {"BM_AutoReplaceColumnGluedDay", BM_AutoReplaceColumnGluedDay},
        {"BM_SyncNewPerProgramme", BM_SyncNewPerProgramme}};
    for (const auto& [name, fn] : workloads) {
        for (int round = 0; round < 3; ++round) {
            for (const bool before : {true, false}) {
                if (before && !withBefore) continue;
                benchmark::RegisterBenchmark((std::string(name) + (before ? "/before" : "/this")).c_str(), fn, before)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond)
                    ->Iterations(1);
            }
        }
    }
    for (const auto& [name, fn] :
         {std::pair<const char*, void (*)(benchmark::State&)>{"BM_GlueFloorPerItem", BM_GlueFloorPerItem},
          {"BM_ExportFloorPerProgramme", BM_ExportFloorPerProgramme}}) {
        for (int round = 0; round < 3; ++round)
            benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    }
    for (int round = 0; round < 3; ++round)
        benchmark::RegisterBenchmark("BM_RereadPerProgramme/this", BM_RereadPerProgramme)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    std::printf("units: glued items (figures in us per item), exported, synchronised or re-read programmes (ms per "
                "programme; wall_us_per_item per broadcast item); peak_MB is the process's peak resident memory\n");
    PrintLoad("before");
    benchmark::RunSpecifiedBenchmarks();
    PrintLoad("after");
    benchmark::Shutdown();
    return 0;
}
