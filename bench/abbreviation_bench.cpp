// Speed of the abbreviated variant (10,000 items, 300 rules; goal under 100 ms), also of one title of up to 80,000
// quotes, and of duplicate grouping (100,000 rows; goal under 100 ms), on generated schedules with realistic titles,
// types, ratings and repeats.
#include "text/abbreviation.h"
#include "text/duplicates.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using orlamo::text::AbbrevRule;
using orlamo::text::EditorTable;
using orlamo::text::ReplacePair;
using orlamo::text::TableRow;

// Types and titles of the generated items, Windows-1251.
const char* const kTypes[] = {
    "\xD5/\xF4", // "Х/ф"
    "\xD2/\xF1", // "Т/с"
    "\xCC/\xF4", // "М/ф"
    "\xC4/\xF4", // "Д/ф"
};
const char* const kTitles[] = {
    "\xC2\xC5\xD7\xCD\xDB\xC9 \xC7\xCE\xC2",                     // "ВЕЧНЫЙ ЗОВ"
    "\xCB\xE5\xF1\xED\xE8\xEA",                                  // "Лесник"
    "\xCD\xF3, \xEF\xEE\xE3\xEE\xE4\xE8!",                       // "Ну, погоди!"
    "\xCF\xEB\xE0\xED\xE5\xF2\xE0 \xC7\xE5\xEC\xEB\xFF",         // "Планета Земля"
    "\xD1\xEB\xF3\xE6\xE5\xE1\xED\xFB\xE9 \xF0\xEE\xEC\xE0\xED", // "Служебный роман"
    // "Улицы разбитых фонарей"
    "\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9",
    // "СЛЕДСТВИЕ ВЕДУТ ЗНАТОКИ"
    "\xD1\xCB\xC5\xC4\xD1\xD2\xC2\xC8\xC5 \xC2\xC5\xC4\xD3\xD2 \xC7\xCD\xC0\xD2\xCE\xCA\xC8",
};
const char* const kPlain[] = {
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",                   // "Новости"
    "\xCF\xEE\xE3\xEE\xE4\xE0",                       // "Погода"
    "\xC4\xEE\xE1\xF0\xEE\xE5 \xF3\xF2\xF0\xEE",      // "Доброе утро"
    "\xD1\xEF\xEE\xF0\xF2. \xD4\xF3\xF2\xE1\xEE\xEB", // "Спорт. Футбол"
};
const char* const kSeries = "\xD1\xE5\xF0\xE8\xFF "; // "Серия "
const char* const kRatings[] = {" (0+)", " (6+)", " (12+)", " (16+)", " (18+)", " [16+]", ""};

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// One day of items per (date, channel), about 40 of them, with series shown twice.
std::vector<TableRow> Schedule(int items, int perRun, unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return random() % n; };
    std::vector<TableRow> rows;
    rows.reserve(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) {
        const int run = i / perRun;
        const int inRun = i % perRun;
        TableRow row{};
        row[orlamo::text::kColNum] = std::to_string(i + 1);
        row[orlamo::text::kColDate] = std::to_string(1 + run % 28) + ".02.2024";
        row[orlamo::text::kColChannel] = std::to_string(run / 28);
        row[orlamo::text::kColTime] = std::to_string(6 + inRun * 18 / perRun) + "." + std::to_string(10 + pick(50));
        std::string full;
        const size_t kind = pick(10);
        if (kind < 3) {
            full = kPlain[pick(std::size(kPlain))];
        } else {
            full = std::string(kTypes[pick(std::size(kTypes))]) + " " + Quoted(kTitles[pick(std::size(kTitles))]);
            if (kind < 6) full += " " + Quoted(kSeries + std::to_string(1 + pick(8)));
        }
        full += kRatings[pick(std::size(kRatings))];
        row[orlamo::text::kColFullTitle] = full;
        row[orlamo::text::kColTitle] = pick(2) ? "" : full.substr(0, full.size() / 2);
        rows.push_back(std::move(row));
    }
    return rows;
}

EditorTable MakeTable(std::vector<TableRow> items) {
    EditorTable t;
    t.rows.push_back(EditorTable::Headers());
    for (TableRow& row : items)
        t.rows.push_back(std::move(row));
    t.rows.emplace_back();
    return t;
}

// 300 rules: the common types first, then many that rarely or never match, in all zones and with all actions.
std::vector<AbbrevRule> Rules() {
    std::vector<AbbrevRule> rules;
    for (const char* type : kTypes) {
        std::string lower = type;
        lower[0] = static_cast<char>(static_cast<unsigned char>(lower[0]) + 0x20);
        rules.push_back(AbbrevRule{type, lower, "0", 0});
    }
    rules.push_back(AbbrevRule{"\xC8\xED\xF4", "\xED\xEE\xE2\xEE\xF1\xF2\xE8", "N", 0}); // "Инф" for "новости"
    rules.push_back(AbbrevRule{"", Quoted(kTitles[5]) + ":", "D", 2});
    rules.push_back(AbbrevRule{"", "\xF1\xE5\xF0\xE8\xFF ", "D", 1}); // "серия "
    std::mt19937 random(7);
    while (rules.size() < 300) {
        std::string word;
        const size_t length = 3 + random() % 8;
        for (size_t k = 0; k < length; ++k)
            word += static_cast<char>(0xE0 + random() % 32); // small Russian letters
        static const char* const kActions[] = {"0", "D", "N", "\""};
        rules.push_back(
            AbbrevRule{random() % 2 ? "\xD2/\xF1" : "", word, kActions[random() % 4], static_cast<int>(random() % 3)});
    }
    return rules;
}

void BM_AbbreviatedVariant(benchmark::State& state) {
    const EditorTable source = MakeTable(Schedule(10000, 40, 1));
    const std::vector<AbbrevRule> rules = Rules();
    const std::vector<ReplacePair> pairs = {{"\xD1\xE5\xF0\xE8\xFF ^#", "^1 \xF1."}, // "Серия ^#" -> "^1 с."
                                            {"!.", "!"}};
    EditorTable table;
    for (auto _ : state) {
        state.PauseTiming();
        table = source; // the copy and the release of the previous result stay outside the timing
        state.ResumeTiming();
        orlamo::text::BuildAbbreviatedVariant(table, rules, pairs);
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["rows"] = 10000;
    state.counters["rules"] = static_cast<double>(rules.size());
}
BENCHMARK(BM_AbbreviatedVariant)->Unit(benchmark::kMillisecond);

// One item whose full title holds N quotes (capital segments with words between them): the quoted-segment passes
// once read the title again at every quote, 80,000 quotes took seconds; they should grow linearly with N.
void BM_AbbreviatedVariantManyQuotes(benchmark::State& state) {
    const int quotes = static_cast<int>(state.range(0));
    std::string full = kTypes[1];
    for (int i = 0; i < quotes / 2; ++i)
        full += " w " + Quoted(kTitles[0]);
    std::vector<TableRow> items(1);
    items[0][orlamo::text::kColTime] = "7.00";
    items[0][orlamo::text::kColFullTitle] = full;
    const EditorTable source = MakeTable(std::move(items));
    const std::vector<AbbrevRule> rules = Rules();
    EditorTable table;
    for (auto _ : state) {
        state.PauseTiming();
        table = source;
        state.ResumeTiming();
        orlamo::text::BuildAbbreviatedVariant(table, rules);
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["quotes"] = quotes;
    state.SetComplexityN(quotes);
}
BENCHMARK(BM_AbbreviatedVariantManyQuotes)
    ->Arg(800)
    ->Arg(8000)
    ->Arg(80000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A day gluing: many channels and dates, about 40 items each.
void BM_GroupDuplicatesGluing(benchmark::State& state) {
    const EditorTable source = MakeTable(Schedule(100000, 40, 2));
    EditorTable table;
    for (auto _ : state) {
        state.PauseTiming();
        table = source; // the copy and the release of the previous result stay outside the timing
        state.ResumeTiming();
        orlamo::text::GroupDuplicates(table);
        benchmark::DoNotOptimize(table.rows.data());
    }
}
BENCHMARK(BM_GroupDuplicatesGluing)->Unit(benchmark::kMillisecond);

// One channel and date of 100,000 rows: a single run, the case a row-by-row walk makes quadratic.
void BM_GroupDuplicatesOneRun(benchmark::State& state) {
    const EditorTable source = MakeTable(Schedule(100000, 100000, 3));
    EditorTable table;
    for (auto _ : state) {
        state.PauseTiming();
        table = source; // the copy and the release of the previous result stay outside the timing
        state.ResumeTiming();
        orlamo::text::GroupDuplicates(table);
        benchmark::DoNotOptimize(table.rows.data());
    }
}
BENCHMARK(BM_GroupDuplicatesOneRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
