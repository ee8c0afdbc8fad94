// The desk's daily work on stores built here (not timed): the change report of a glued day (channels x 300 items,
// every channel glued and then re-read with 1 % of its items changed), and the search of titles over one week of
// channels x 7 days x 300 items. Channel counts 40 and 1,000 (a newsroom's day). Run with
// --benchmark_filter=... to pick one; the newsroom stores take some seconds to build.
#include "list/core/changes.h"
#include "list/core/title_search.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/desk_tables.h"
#include "store/programme_status.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

using namespace orlamo;
using namespace orlamo::cp1251::literals;

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 300;
const store::Date kDate{2026, 12, 14};

// The source text is UTF-8, so Title converts each entry to Windows-1251 before it is stored.
// Title draws with a literal 10, which must stay equal to the number of entries here.
const char* const kTitles[] = {"Новости", "Х/ф «Ёлки»",           "Доброе утро", "Погода", "Т/с «След»",
                               "Время",   "Документальный фильм", "Вести",       "Спорт",  "Прогноз погоды"};

// The item number at the end keeps titles distinct within a day even when the same words are drawn
// twice. The callers seed rng with constants, so each build of a store gets the same titles.
std::string Title(std::mt19937& rng, int i) {
    return cp1251::FromUtf8(kTitles[rng() % 10]) + " " + std::to_string(i);
}

// For i from 0 to 299 the times rise strictly from 6.10 to 23.59. Fifty items fill exactly three
// hours, so the minutes start again at 10 just as the hour changes: item 49 is at 8.59, item 50 at
// 9.10.
std::string Time(int i) {
    return std::to_string((6 + i * 18 / 300) % 24) + "." + std::to_string(10 + i % 50);
}

struct Store {
    fs::path dir;
    store::Database db;
    std::unique_ptr<store::Transaction> tx;
    Store() {
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a
        // modifiable string.
        std::string pattern = (fs::temp_directory_path() / "orlamo-desk-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        db = store::OpenOrCreateStore((dir / store::kStoreFileName).string(), store::kDefaultStorePassword);
        tx = std::make_unique<store::Transaction>(db);
        tx->Start();
    }
    // The order counts: the transaction goes before the database it runs on is detached, and the
    // folder is removed only after that.
    ~Store() {
        tx.reset();
        db.Detach();
        fs::remove_all(dir);
    }
    void Programme(std::int64_t key, const std::string& channel, int num, std::string_view status) {
        store::Exec(*tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, SHIFTTIME, STATUS) values "
                    "(?, ?, ?, 'R', 'TAB', ?, 0, ?)",
                    {key, kDate, channel, num % 30000, status});
    }
};

// `channels` glued programmes re-read with 1 % of their items retitled.
std::unique_ptr<Store> GluedDay(int channels) {
    auto s = std::make_unique<Store>();
    std::mt19937 rng(7);
    // Prepared once and executed for every row. Returning s moves only the pointer, so the
    // transaction under this statement stays alive until the statement is destroyed.
    store::Statement item(*s->tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, "
                                  "?, ?, '', '', '')");
    // Keeps the titles of the first pass, because drawing again from rng would give other words
    // and make nearly every item look changed.
    std::vector<std::vector<std::string>> titles(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const std::int64_t key = 1700000000 + c;
        s->Programme(key, "Channel " + std::to_string(c), c, store::kStatusGlued);
        for (int i = 0; i < kItems; ++i) {
            titles[static_cast<std::size_t>(c)].push_back(Title(rng, i));
            item.Execute({key, kDate, Time(i), titles[static_cast<std::size_t>(c)].back()});
        }
    }
    for (int c = 0; c < channels; ++c) {
        const std::int64_t key = 1700000000 + c;
        // Has to come before the delete, while the items of the first pass are still in P.
        store::KeepReplacedItems(*s->tx, key);
        store::Exec(*s->tx, "delete from P where DATEKEY = ?", {key});
        store::WriteStatus(*s->tx, key, store::ProgrammeStatus::NewDownload);
        for (int i = 0; i < kItems; ++i) {
            std::string title = titles[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
            // Holds for items 50, 150 and 250, so 3 of 300 change per channel: 120 in all with 40
            // channels, 3,000 with 1,000.
            if (i % 100 == 50) title += " (" + std::string("повтор"_w1251) + ")";
            item.Execute({key, kDate, Time(i), title});
        }
    }
    s->tx->CommitRetaining();
    return s;
}

// `channels` programmes of one week, 300 items a day.
std::unique_ptr<Store> Week(int channels) {
    auto s = std::make_unique<Store>();
    std::mt19937 rng(11);
    store::Statement item(*s->tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, "
                                  "?, ?, '', '', '')");
    for (int c = 0; c < channels; ++c) {
        const std::int64_t key = 1700000000 + c;
        s->Programme(key, "Channel " + std::to_string(c), c, store::kStatusNewDownload);
        // All seven days share the channel's one DATEKEY and differ in DATEPROG. With 40 channels
        // this makes 84,000 rows, with 1,000 channels 2,100,000.
        for (int d = 0; d < 7; ++d)
            for (int i = 0; i < kItems; ++i)
                item.Execute(
                    {key, platform::CivilFromDays(platform::DaysFromCivil(kDate) + d), Time(i), Title(rng, i)});
    }
    s->tx->CommitRetaining();
    return s;
}

void BM_ChangeReportOfAGluedDay(benchmark::State& state) {
    const auto s = GluedDay(static_cast<int>(state.range(0)));
    std::size_t changes = 0;
    for (auto _ : state) {
        const auto report = list::ReadChanges(*s->tx, {kDate, std::nullopt, false});
        changes = 0;
        for (const auto& day : report)
            changes += day.changes.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["changes"] = static_cast<double>(changes);
}
// A fixed iteration count also keeps the library from calling the function again with growing
// counts, which would rebuild the store each time.
BENCHMARK(BM_ChangeReportOfAGluedDay)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search of a title that stands once a day on a channel (state.range(1) == 0), or in one item of ten.
void BM_SearchOfAWeek(benchmark::State& state) {
    const auto s = Week(static_cast<int>(state.range(0)));
    // The longer text can fit only item 123, and only where «Ёлки» was drawn for it, so at most
    // one item per channel and day.
    const std::string text = state.range(1) ? std::string("ёлки"_w1251) : std::string("ёлки» 123"_w1251);
    std::size_t hits = 0;
    for (auto _ : state) {
        // Adding 6 gives 20 December, the last day that Week fills.
        const auto found = list::FindTitles(
            *s->tx, {text, kDate, platform::CivilFromDays(platform::DaysFromCivil(kDate) + 6), std::nullopt});
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchOfAWeek)
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
