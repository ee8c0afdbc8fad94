// Speed of broadcast time normalisation on a generated schedule text of 32 MB held in memory, with shift 2, as
// the export and the editor run it (no clean-up) and as the auto-replace run does line by line (clean-up).
#include "schedule_gen.h"
#include "text/time_normalizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

const std::string& Schedule() {
    static const std::string text = orlamo::bench::GenerateScheduleText(32u << 20);
    return text;
}

void BM_NormalizeTimes(benchmark::State& state) {
    const std::string& text = Schedule();
    const bool cleanUp = state.range(0) != 0;
    size_t outSize = 0;
    for (auto _ : state) {
        std::string out = orlamo::text::NormalizeTimes(text, 2, cleanUp, '.');
        outSize = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["output_MB"] = static_cast<double>(outSize) / (1 << 20);
}
BENCHMARK(BM_NormalizeTimes)->ArgName("cleanUp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The walk alone, as orlamo-cli normalize streams it: pieces of about a megabyte cut behind a line feed, each written
// into one output buffer that stays in the cache.
void BM_NormalizeTimesToInPieces(benchmark::State& state) {
    const std::string& text = Schedule();
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::string room(orlamo::text::NormalizedCapacity(2 * kPiece), '\0');
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = at + kPiece >= text.size() ? text.size() : text.rfind('\n', at + kPiece) + 1;
            if (end <= at) end = text.size();
            const char* written =
                orlamo::text::NormalizeTimesTo(std::string_view(text).substr(at, end - at), 2, '.', room.data());
            benchmark::DoNotOptimize(written);
            at = end;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeTimesToInPieces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
