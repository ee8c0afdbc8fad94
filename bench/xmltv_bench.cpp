// XMLTV out of and into the store for 40 channels x 7 days x 40 items (11,200 items, announcements of 25 words):
// export (store read and document; goal under 200 ms) and import (document read and stored; goal under 200 ms),
// and the writer and reader alone. The store is the editor benchmarks' one, built once before timing; what an
// import stores is deleted again, untimed, after each run.
#include "editor_bench_store.h"
#include "list/core/xmltv_exchange.h"
#include "store/engine_environment.h"
#include "store/imported_programmes.h"
#include "text/xmltv.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orlamo;
using namespace orlamo::bench;

std::vector<std::int64_t> ChannelKeys() {
    std::vector<std::int64_t> keys;
    for (int c = 0; c < kChannels; ++c)
        keys.push_back(kFirstChannelKey + c);
    return keys;
}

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
    tx.Start();
    const bool adapt = state.range(0) != 0;
    for (auto _ : state) {
        const std::string doc = list::XmltvDocument(list::ReadXmltvExport(tx, ChannelKeys(), adapt));
        benchmark::DoNotOptimize(doc.data());
    }
    tx.Commit();
    state.counters["bytes"] = static_cast<double>(Document().size());
}
BENCHMARK(BM_XmltvExportWeekOf40Channels)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_XmltvImportWeekOf40Channels(benchmark::State& state) {
    const std::string& doc = Document();
    store::Transaction tx(Store().db);
    for (auto _ : state) {
        state.PauseTiming();
        tx.Start();
        state.ResumeTiming();
        const list::XmltvImport result = list::ImportXmltv(tx, text::ReadXmltv(doc));
        state.PauseTiming();
        if (result.items != kChannels * kDays * kItemsPerDay) state.SkipWithError("wrong number of items");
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
    constexpr std::int64_t kOffset = 100000;
    const std::string first = std::to_string(kFirstChannelKey), last = std::to_string(kFirstChannelKey + kChannels - 1);
    store::Transaction tx(Store().db);
    for (auto _ : state) {
        state.PauseTiming();
        tx.Start();
        store::Exec(tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, SHIFTTIME, STATUS, "
                    "TYPES) select DATEKEY + " +
                        std::to_string(kOffset) +
                        ", DATEPROG, CHENELID, VARIANT, "
                        "SUBVARIANT, NUM, SHIFTTIME, STATUS, TYPES from PROGRAM where DATEKEY between " +
                        first + " and " + last);
        state.ResumeTiming();
        store::Exec(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) select DATEKEY + " +
                            std::to_string(kOffset) +
                            ", DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS from P where "
                            "DATEKEY between " +
                            first + " and " + last);
        tx.CommitRetaining();
        state.PauseTiming();
        store::Exec(tx, "delete from PROGRAM where DATEKEY > " + last);
        tx.Commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreSameItemsInsideTheEngine)->Unit(benchmark::kMillisecond);

void BM_XmltvWrite(benchmark::State& state) {
    store::Transaction tx(Store().db);
    tx.Start();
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

} // namespace

int main(int argc, char** argv) {
    store::PrepareEngineLockFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
