// Reading a server script without a database: the split into statements (with their tokens), the policy check and
// the INSERT shapes, per statement, on the service's own item script of 301 rows (a week of 43 a day).
#include "service/sample_data.h"
#include "store/script_splitter.h"
#include "store/server_script_policy.h"

#include <benchmark/benchmark.h>

namespace {

std::string ItemScript() {
    orlamo::service::SampleOptions options;
    options.channels = 1;
    options.days = 7;
    options.items = 43;
    const orlamo::service::SampleCatalogue catalogue = orlamo::service::GenerateCatalogue(options);
    for (const auto& p : catalogue.programmes)
        if (p.types == "TAB") return orlamo::service::ItemScript(p);
    return {};
}

void BM_SplitCheckAndShape(benchmark::State& state) {
    const std::string script = ItemScript();
    std::size_t statements = 0;
    for (auto _ : state) {
        const auto commands = orlamo::store::SplitScript(script);
        benchmark::DoNotOptimize(orlamo::store::CheckServerScript(commands));
        for (const auto& cmd : commands)
            benchmark::DoNotOptimize(orlamo::store::ParameterizeInsert(cmd.sql, cmd.tokens));
        statements += commands.size();
    }
    state.counters["per_statement"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_SplitCheckAndShape);

} // namespace

BENCHMARK_MAIN();
