// The store the editor benchmarks read, built once before timing in one transaction with prepared inserts: a table
// programme of 2,000 items (a week before the glued date), and 40 channels x 7 days x 40 items of one programme
// date for the gluing.
#pragma once

#include "store/database.h"
#include "store/schema.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace orlamo::bench {

namespace fs = std::filesystem;

inline constexpr int kProgrammeItems = 2000;
inline constexpr std::int64_t kProgrammeKey = 1700000000;
inline constexpr int kChannels = 40;
inline constexpr int kDays = 7;
inline constexpr int kItemsPerDay = 40;
inline constexpr std::int64_t kFirstChannelKey = 1700001000;
inline const char* const kDateText = "21.12.2015";

// Russian words of a schedule, Windows-1251.
inline const char* const kWords[] = {
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",                             // "Новости"
    "\xD5\xF3\xE4\xEE\xE6\xE5\xF1\xF2\xE2\xE5\xED\xED\xFB\xE9", // "Художественный"
    "\xF4\xE8\xEB\xFC\xEC",                                     // "фильм"
    "\xE2\xF0\xE5\xEC\xFF",                                     // "время"
    "\xEF\xEE\xE3\xEE\xE4\xE0",                                 // "погода"
    "\xF1\xE5\xF0\xE8\xE0\xEB",                                 // "сериал"
    "\xC4\xEE\xE1\xF0\xEE\xE5",                                 // "Доброе"
    "\xF3\xF2\xF0\xEE",                                         // "утро"
    "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEB\xFC\xED\xFB\xE9", // "документальный"
    "\xEA\xE0\xED\xE0\xEB",                                     // "канал"
    "\xE3\xE5\xF0\xEE\xE9",                                     // "герой"
    "19:30",
};

inline std::string Words(std::mt19937& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    }
    return s;
}

inline std::string Time(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d:%02d", (6 + i / 2) % 24, (i * 25) % 60);
    return buf;
}

// The store both benchmarks read: the single programme, and the channels of one date (not timed).
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (fs::temp_directory_path() / "orlamo-bench-XXXXXX").string(); // honours TMPDIR
        dir_ = mkdtemp(pattern.data());
        db = store::OpenOrCreateStore((dir_ / store::kStoreFileName).string(), store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        std::mt19937 rng(1251);
        store::Statement programme(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, "
                                       "SHIFTTIME, STATUS) values (?, ?, ?, 'R', 'TAB', ?, 3, 'x')");
        store::Statement item(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                                  "values (?, ?, ?, ?, ?, ?, ?)");
        // The single programme is of the week before, so the gluing does not offer it.
        programme.Execute({kProgrammeKey, store::Date{2015, 12, 14}, "NTV", 0});
        for (int i = 0; i < kProgrammeItems; ++i) {
            item.Execute({kProgrammeKey, store::Date{2015, 12, 14 + (i / 300) % 7}, Time(i), Words(rng, 5),
                          Words(rng, 1), Words(rng, 3), Words(rng, 25)});
        }
        const store::Date first{2015, 12, 21};
        for (int c = 0; c < kChannels; ++c) {
            const std::int64_t key = kFirstChannelKey + c;
            programme.Execute({key, first, "channel " + std::to_string(c), kChannels - c});
            for (int d = 0; d < kDays; ++d) {
                for (int i = 0; i < kItemsPerDay; ++i) {
                    item.Execute({key, store::Date{2015, 12, 21 + d}, Time(i), Words(rng, 5), Words(rng, 1),
                                  Words(rng, 3), Words(rng, 25)});
                }
            }
        }
        tx.Commit();
    }
    ~BenchStore() {
        db.Detach();
        fs::remove_all(dir_);
    }
    store::Database db;

private:
    fs::path dir_;
};

inline BenchStore& Store() {
    static BenchStore store;
    return store;
}

} // namespace orlamo::bench
