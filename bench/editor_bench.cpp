// The editor's store work: opening a table programme of 2,000 items (goal: well under 150 ms, the window adds its
// own part) and gluing 40 channels x 7 days x 40 items of one programme date (goal: under 1 s). Both read a store
// built once before timing, in one transaction with prepared inserts; the statuses the gluing writes are rolled
// back after each run.
#include "editor/core/day_gluing.h"
#include "editor/core/programme_load.h"
#include "editor_bench_store.h"
#include "platform/civil_date.h"
#include "store/engine_environment.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orlamo;
using namespace orlamo::bench;

void BM_LoadTableProgramme(benchmark::State& state) {
    store::Transaction tx(Store().db);
    tx.Start();
    const editor::CurrentProgramme programme{kProgrammeKey, "TAB", "", "NTV", 3};
    const bool adapt = state.range(0) != 0;
    for (auto _ : state) {
        const editor::LoadedProgramme loaded = editor::LoadProgramme(tx, programme, adapt);
        if (loaded.table.RowCount() != kProgrammeItems + 2) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(loaded.text.data());
    }
    tx.Commit();
}
BENCHMARK(BM_LoadTableProgramme)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GlueWeekOf40Channels(benchmark::State& state) {
    store::Transaction tx(Store().db);
    editor::GlueRequest request;
    request.dateText = kDateText;
    request.adapt = state.range(0) != 0;
    request.dayName = platform::DefaultDayNames();
    request.monthName = platform::DefaultMonthNames();
    constexpr int kRows = kDays * (2 + kChannels * (2 + kItemsPerDay)) + 2;
    for (auto _ : state) {
        state.PauseTiming();
        tx.Start();
        request.keys.clear();
        for (const editor::GlueChannel& channel : editor::ReadGlueChannels(tx, kDateText))
            request.keys.push_back(channel.dateKey);
        state.ResumeTiming();
        const text::EditorTable table = editor::GlueDays(tx, request);
        state.PauseTiming();
        tx.Rollback();
        if (table.RowCount() != kRows) {
            state.SkipWithError("wrong number of rows");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlueWeekOf40Channels)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
