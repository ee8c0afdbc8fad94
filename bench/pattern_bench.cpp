// Speed of the pattern engine on a whole generated schedule of at least 30 MB taken as one subject, and of the
// auto-replace runs built on it.
#include "schedule_gen.h"
#include "text/auto_replace.h"
#include "text/pattern_engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orlamo::text;

constexpr std::size_t kScheduleBytes = 32u << 20;

const std::string& Schedule() {
    static const std::string text = orlamo::bench::GenerateScheduleText(kScheduleBytes);
    return text;
}

// One pair over the whole schedule; the copy of the subject each round is not timed.
void RunPair(benchmark::State& state, const std::string& find, const std::string& replacement, DelEffect del) {
    const std::string& text = Schedule();
    const PatternPair pair(find, replacement);
    std::size_t outBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string subject = text;
        state.ResumeTiming();
        pair.Apply(subject, del);
        benchmark::DoNotOptimize(subject.data());
        outBytes = subject.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["in_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["out_MB"] = static_cast<double>(outBytes) / (1 << 20);
}

// "Х/ф ^~" -> "Фильм ^1": the usual film abbreviation, a literal start then the rest of the line.
void BM_FilmPair(benchmark::State& state) {
    RunPair(state, "\xD5/\xF4 ^~", "\xD4\xE8\xEB\xFC\xEC ^1", DelEffect::EmptySubject);
}
BENCHMARK(BM_FilmPair)->Unit(benchmark::kMillisecond);

// A find text without a literal start is tried at every position: "^#^#:^#^#" -> "^1^2.^3^4".
void BM_TimePairEveryPosition(benchmark::State& state) {
    RunPair(state, "^#^#:^#^#", "^1^2.^3^4", DelEffect::EmptySubject);
}
BENCHMARK(BM_TimePairEveryPosition)->Unit(benchmark::kMillisecond);

// "Реклама" -> "Del" in the text view: every advertising line goes.
void BM_DelLines(benchmark::State& state) {
    RunPair(state, "\xD0\xE5\xEA\xEB\xE0\xEC\xE0", "Del", DelEffect::RemoveLines);
}
BENCHMARK(BM_DelLines)->Unit(benchmark::kMillisecond);

// "^~" with "No": the whole line is a match at every position of the text (the run cache keeps this linear).
void BM_RunNoEveryPosition(benchmark::State& state) {
    RunPair(state, "^~", "No", DelEffect::EmptySubject);
}
BENCHMARK(BM_RunNoEveryPosition)->Unit(benchmark::kMillisecond);

// The text-view run with its line clean-up and three pairs.
void BM_AutoReplaceText(benchmark::State& state) {
    const std::string& text = Schedule();
    const std::vector<ReplacePair> pairs = {
        {"\xD5/\xF4 ^~", "\xD4\xE8\xEB\xFC\xEC ^1"}, // "Х/ф ^~" -> "Фильм ^1"
        {"\xD0\xE5\xEA\xEB\xE0\xEC\xE0", "Del"},     // "Реклама" -> "Del"
        {"\xAB", "\""},                              // "«" -> '"'
    };
    for (auto _ : state) {
        std::string out = AutoReplaceText(text, pairs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AutoReplaceText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
