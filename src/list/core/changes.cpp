// What changed: the version a channel-day was last exported or glued in, found among its programmes and the items
// kept of them, compared with the current one.
#include "list/core/changes.h"

#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "store/programme_status.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace orlamo::list {

using namespace cp1251::literals;

namespace {

// A change and where it stands: its day, then its place among the newer items (a removed item's among the older).
struct Placed {
    ItemChange change;
    int place;
};

using ItemKey = std::tuple<store::Date, std::string_view, std::string_view>;

// A hash of the keys PairBy pairs by: a day with one or two texts.
struct KeyHash {
    static std::size_t Mix(std::size_t seed, std::size_t h) {
        // The seed is shifted into the sum, so the order of mixing matters: a time and a title
        // that change places give another hash.
        return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }
    // Months stay below 16 and days below 32, so different dates give different numbers: 5 March
    // 2024 becomes (2024 * 16 + 3) * 32 + 5 = 1036389.
    static std::size_t Day(const store::Date& d) { return std::hash<int>()((d.y * 16 + d.m) * 32 + d.d); }
    std::size_t operator()(const ItemKey& k) const {
        return Mix(Mix(Day(std::get<0>(k)), std::hash<std::string_view>()(std::get<1>(k))),
                   std::hash<std::string_view>()(std::get<2>(k)));
    }
    std::size_t operator()(const std::pair<store::Date, std::string_view>& k) const {
        return Mix(Day(k.first), std::hash<std::string_view>()(k.second));
    }
};

// Pairs the items of `before` and `after` left unpaired (null where paired) that agree on `key`, in order.
template <class Key, class Pair>
void PairBy(std::vector<const ComparedItem*>& before, std::vector<const ComparedItem*>& after, Key key, Pair pair) {
    struct Waiting {
        std::vector<std::size_t> items; // unpaired older items, in order
        std::size_t taken = 0;
    };
    // decltype does not evaluate its operand, so front() is not called and an empty `before` is
    // fine here. The keys hold string_views into the compared items, which must outlive this map.
    std::unordered_map<decltype(key(*before.front())), Waiting, KeyHash> waiting;
    waiting.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i]) waiting[key(*before[i])].items.push_back(i);
    for (std::size_t j = 0; j < after.size(); ++j) {
        if (!after[j]) continue;
        const auto at = waiting.find(key(*after[j]));
        // Duplicates pair first with first. If older items 1 and 4 share a key with three newer
        // ones, the first two newer take 1 and 4; the third finds `taken` at 2, the size of the
        // list, and stays unpaired.
        if (at == waiting.end() || at->second.taken >= at->second.items.size()) continue;
        const std::size_t i = at->second.items[at->second.taken++];
        pair(i, j);
        before[i] = nullptr;
        after[j] = nullptr;
    }
}

// An exported version counts in both modes, a glued one only when `sinceExport` is false. Any
// other status makes a version no baseline.
bool Counts(std::string_view status, bool sinceExport) {
    return status == store::kStatusExported || (!sinceExport && status == store::kStatusGlued);
}

struct KeptSet {
    std::int64_t seq;
    std::string status;
};

// The version a channel-day is compared with: a programme's items as they are (seq 0) or a kept set of them.
struct Baseline {
    std::int64_t key = 0;
    // 0 stands for the live rows of P, so a kept set must have another SEQ; the reading code tells
    // the two tables apart by this alone.
    std::int64_t seq = 0;
    bool exported = false;
};

// Beyond this many channel-days to compare, every item of the date is read in one pass (each version read by itself
// would cost a query, and the engine's walk through its index, apiece).
constexpr std::size_t kReadAllBeyond = 32;

// What compares the channel-days of one programme date: the kept versions of its programmes, and the items of the
// versions compared, read version by version or, for many, all in one pass each over P and DESK_REPLACED_P.
class Comparison {
public:
    Comparison(store::Transaction& tx, const store::Date& date, bool sinceExport)
        : tx_(tx), date_(date), sinceExport_(sinceExport) {
        // One query fetches the kept sets of the whole date, so BaselineOf needs no query per
        // channel-day. The null test drops the programmes for which the outer join found no kept
        // version.
        for (const store::Row& r : store::Query(tx,
                                                "select V.DATEKEY, V.SEQ, V.WAS_STATUS from PROGRAM left join "
                                                "DESK_REPLACED_VERSION V on V.DATEKEY = PROGRAM.DATEKEY where "
                                                "PROGRAM.DATEPROG = ? and V.DATEKEY is not null",
                                                {date}))
            keptSets_[r[0].AsInt()].push_back({r[1].AsInt(), r[2].BytesOrEmpty()});
        // Highest SEQ first, because BaselineOf takes the first set that counts and that must be
        // the newest.
        for (auto& [key, sets] : keptSets_)
            std::sort(sets.begin(), sets.end(), [](const KeptSet& a, const KeptSet& b) { return a.seq > b.seq; });
    }

    // Baselines are settled first, from statuses alone, so no items are read for a channel-day
    // without one. `compared` points into `days`, which must stay unchanged until the loop ends.
    std::vector<ChannelDayChanges> Compare(const std::vector<ChannelDay>& days) {
        std::vector<std::pair<const ChannelDay*, Baseline>> compared;
        for (const ChannelDay& day : days)
            if (auto baseline = BaselineOf(day)) compared.emplace_back(&day, *baseline);
        // 32 channel-days are still read version by version; 33 go through ReadAll.
        if (compared.size() > kReadAllBeyond) {
            std::size_t programmes = 0;
            // Counts the versions of all the days given, not just of those compared: ReadAll
            // weighs the programmes it wants against this total.
            for (const ChannelDay& day : days)
                programmes += day.versions.size();
            ReadAll(compared, programmes);
        }
        std::vector<ChannelDayChanges> out;
        for (const auto& [day, baseline] : compared) {
            ChannelDayChanges changes{day->chenelId, day->announcements, day->Current(),
                                      baseline.key,  baseline.exported,  {}};
            // The two versions differ, since BaselineOf does not return the current programme with
            // seq 0. That matters because Items hands out a version read in advance only once.
            changes.changes = CompareItems(Items(baseline.key, baseline.seq), Items(day->Current(), 0));
            // A baseline with the same items as the current version leaves nothing to report, so
            // the day is dropped.
            if (!changes.changes.empty()) out.push_back(std::move(changes));
        }
        return out;
    }

private:
    // The newest version that counts, from the current one back; none when that is the current one itself.
    std::optional<Baseline> BaselineOf(const ChannelDay& day) const {
        // Take keys 10 (exported), 12 (glued) and 15 (neither, with an exported kept set 1). The
        // walk starts at 15 and returns {15, 1, true}. Without that set it returns {12, 0, false},
        // or {10, 0, true} when only exports count. A programme's own status is tested before its
        // kept sets, as its live items are newer than those.
        for (std::size_t v = day.versions.size(); v-- > 0;) {
            const ChannelDayVersion& version = day.versions[v];
            if (Counts(version.status, sinceExport_)) {
                // The current items are themselves what was exported or glued, so the search stops
                // here instead of going on to an older version.
                if (v + 1 == day.versions.size()) return std::nullopt;
                return Baseline{version.key, 0, version.status == store::kStatusExported};
            }
            const auto kept = keptSets_.find(version.key);
            if (kept == keptSets_.end()) continue;
            for (const KeptSet& set : kept->second)
                if (Counts(set.status, sinceExport_))
                    return Baseline{version.key, set.seq, set.status == store::kStatusExported};
        }
        return std::nullopt;
    }

    using VersionKey = std::pair<std::int64_t, std::int64_t>; // programme, kept set (0: its items as they are)
    // The ID is held beside the item because ReadAll's statements have no order by; Items sorts on
    // it later.
    struct Held {
        std::int64_t id;
        ComparedItem item;
    };

    // Gives a version's items in ID order whichever way they were read. CompareItems depends on
    // that order, both to pair duplicates and to place the changes.
    std::vector<ComparedItem> Items(std::int64_t key, std::int64_t seq) {
        if (const auto at = read_.find({key, seq}); at != read_.end()) {
            std::vector<Held>& held = at->second;
            std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.id < b.id; });
            std::vector<ComparedItem> items;
            items.reserve(held.size());
            for (Held& h : held)
                items.push_back(std::move(h.item));
            // The items have been moved out, so the entry is of no more use. Asking for the same
            // version again after ReadAll would give an empty list.
            read_.erase(at);
            return items;
        }
        // After ReadAll, a version missing from `read_` had no rows, so the answer is an empty
        // list and no query is needed.
        if (readAll_) return {};
        std::vector<ComparedItem> items;
        auto add = [&](store::Row&& r) {
            // Each inline blob takes two result columns, which is why TEXT is at 3 and not at 2.
            items.push_back({r[0].AsDate(), store::InlineBlobBytes(r, 1), store::InlineBlobBytes(r, 3)});
        };
        const std::string columns =
            "select DATEPROG, " + store::InlineBlob("EFIRTIME") + ", " + store::InlineBlob("TEXT");
        if (seq == 0)
            store::Statement(tx_, columns + " from P where DATEKEY = ? order by ID").ForEachRow({key}, add);
        else
            store::Statement(tx_, columns + " from DESK_REPLACED_P where DATEKEY = ? and SEQ = ? order by ID")
                .ForEachRow({key, seq}, add);
        return items;
    }

    // Every item of the versions compared, in two passes over the date's programmes.
    void ReadAll(const std::vector<std::pair<const ChannelDay*, Baseline>>& compared, std::size_t programmes) {
        // Rows are checked against this set as they arrive, since the statements also return
        // versions nobody asked for, such as other kept sets of the same programme.
        std::set<VersionKey> wanted;
        for (const auto& [day, baseline] : compared) {
            wanted.insert({day->Current(), 0});
            wanted.insert({baseline.key, baseline.seq});
        }
        auto columns = [](store::BlobForm blob) {
            // With two columns a blob, the row is DATEPROG 0, EFIRTIME from 1, TEXT from 3,
            // DATEKEY 5 and ID 6. The statements over DESK_REPLACED_P add SEQ as 7; `hold` reads
            // by these positions.
            return "X.DATEPROG, " + blob("X.EFIRTIME") + ", " + blob("X.TEXT") + ", X.DATEKEY, X.ID";
        };
        // Makes the row handler: a negative `seq` means that the row carries its own SEQ in column
        // 7, and otherwise the row is a live one, filed under 0. `seq` is captured by value
        // because the handler outlives this call.
        auto hold = [&](std::int64_t seq) {
            return [&, seq](store::Row&& r) {
                const std::int64_t s = seq < 0 ? r[7].AsInt() : 0;
                const VersionKey version{r[5].AsInt(), s};
                if (!wanted.count(version)) return;
                read_[version].push_back(
                    {r[6].AsInt(), {r[0].AsDate(), store::InlineBlobBytes(r, 1), store::InlineBlobBytes(r, 3)}});
            };
        };
        // Most of the date's programmes wanted: their items in one pass each over P and DESK_REPLACED_P, written as
        // outer joins so that the engine walks the date's programmes and reaches their items by key. Else only the
        // programmes wanted, a few keys at a time (integers read from the store; the engine tests each row against
        // each key of the list): a newsroom date's other programmes are not read.
        std::set<std::int64_t> current, kept;
        // One programme can land in both sets, when its live items are compared with a set kept of
        // it.
        for (const auto& [key, seq] : wanted)
            (seq == 0 ? current : kept).insert(key);
        auto readBatches = [&](const std::set<std::int64_t>& keys, bool ofKept) {
            constexpr std::size_t kBatch = 4;
            // Nine keys are read as batches of 4, 4 and 1; with no keys no statement is run, so
            // the list in the SQL is not empty.
            for (auto from = keys.begin(); from != keys.end();) {
                std::string list;
                auto to = from;
                for (std::size_t n = 0; to != keys.end() && n < kBatch; ++to, ++n)
                    list += (list.empty() ? "" : ",") + std::to_string(*to);
                const std::set<std::int64_t> batch(from, to);
                store::ForEachRowShortBlobs(
                    tx_,
                    [&](store::BlobForm blob) {
                        return "select " + columns(blob) + (ofKept ? ", X.SEQ from DESK_REPLACED_P X" : " from P X") +
                               " where X.DATEKEY in (" + list + ")";
                    },
                    {}, hold(ofKept ? -1 : 0),
                    [&] {
                        // Drops what this batch has stored, from this table only, so that reading
                        // the batch again does not double its items while earlier batches stay.
                        std::erase_if(read_, [&](const auto& version) {
                            return (version.first.second != 0) == ofKept && batch.count(version.first.first);
                        });
                    });
                from = to;
            }
        };
        // The union counts a programme once even if both its live items and a kept set are wanted.
        std::set<std::int64_t> keys = current;
        keys.insert(kept.begin(), kept.end());
        // With 80 programmes wanted, batches are used from 161 programmes up; at 160 or fewer the
        // full passes run.
        if (keys.size() * 2 < programmes) {
            readBatches(current, false);
            readBatches(kept, true);
            readAll_ = true;
            return;
        }
        // As in the batches, but the whole pass is forgotten: the entries with seq 0 for P, the
        // others for DESK_REPLACED_P. The first pass's items must survive a repeat of the second.
        auto again = [&](bool ofKept) {
            return [&, ofKept] {
                std::erase_if(read_, [&](const auto& version) { return (version.first.second != 0) == ofKept; });
            };
        };
        store::ForEachRowShortBlobs(
            tx_,
            [&](store::BlobForm blob) {
                return "select " + columns(blob) +
                       " from PROGRAM left join P X on X.DATEKEY = PROGRAM.DATEKEY where PROGRAM.DATEPROG = ? and "
                       "X.DATEKEY is not null";
            },
            {date_}, hold(0), again(false));
        store::ForEachRowShortBlobs(
            tx_,
            [&](store::BlobForm blob) {
                return "select " + columns(blob) +
                       ", X.SEQ from PROGRAM left join DESK_REPLACED_P X on X.DATEKEY = PROGRAM.DATEKEY where "
                       "PROGRAM.DATEPROG = ? and X.DATEKEY is not null";
            },
            {date_}, hold(-1), again(true));
        // Set only after both passes are done, as from here on Items takes a missing version for
        // an empty one.
        readAll_ = true;
    }

    store::Transaction& tx_;
    store::Date date_;
    bool sinceExport_;
    std::unordered_map<std::int64_t, std::vector<KeptSet>> keptSets_;
    std::map<VersionKey, std::vector<Held>> read_;
    bool readAll_ = false;
};

} // namespace

// Three passes run from the strictest key to the loosest, and their order decides the result. The
// working lists point into `before` and `after`, and an item's place is worked out from its
// address there.
std::vector<ItemChange> CompareItems(const std::vector<ComparedItem>& before, const std::vector<ComparedItem>& after) {
    std::vector<const ComparedItem*> oldLeft, newLeft;
    for (const ComparedItem& item : before)
        oldLeft.push_back(&item);
    for (const ComparedItem& item : after)
        newLeft.push_back(&item);
    if (before.empty() && after.empty()) return {};
    std::vector<Placed> placed;
    auto index = [](const std::vector<ComparedItem>& list, const ComparedItem& item) {
        return static_cast<int>(&item - list.data());
    };
    if (!before.empty() && !after.empty()) {
        // Unchanged items must leave first. With News at 9.00 and 12.00 before, and at 12.00 and
        // 15.00 after, this pass pairs the two at 12.00 and one move remains, 9.00 to 15.00.
        // Pairing by title at once would report two moves.
        PairBy(
            oldLeft, newLeft,
            [](const ComparedItem& i) {
                return ItemKey{i.day, i.time, i.title};
            },
            [](std::size_t, std::size_t) {});
        // Title goes before time: if A at 9.00 and B at 10.00 become B at 9.00, B has moved and A
        // is removed, rather than A being retitled and B removed.
        PairBy(
            oldLeft, newLeft,
            [](const ComparedItem& i) { return std::pair<store::Date, std::string_view>(i.day, i.title); },
            [&](std::size_t i, std::size_t j) {
                placed.push_back(
                    {{ChangeKind::Moved, after[j].day, before[i].time, before[i].title, after[j].time, after[j].title},
                     static_cast<int>(j)});
            });
        PairBy(
            oldLeft, newLeft,
            [](const ComparedItem& i) { return std::pair<store::Date, std::string_view>(i.day, i.time); },
            [&](std::size_t i, std::size_t j) {
                placed.push_back({{ChangeKind::Retitled, after[j].day, before[i].time, before[i].title, after[j].time,
                                   after[j].title},
                                  static_cast<int>(j)});
            });
    }
    for (const ComparedItem* item : oldLeft)
        if (item)
            placed.push_back({{ChangeKind::Removed, item->day, item->time, item->title, {}, {}}, index(before, *item)});
    for (const ComparedItem* item : newLeft)
        if (item)
            placed.push_back({{ChangeKind::Added, item->day, {}, {}, item->time, item->title}, index(after, *item)});
    // Places in the older and newer lists are compared as plain numbers, so a removed and a newer
    // item can tie. The stable sort then keeps the order of insertion: moved or retitled, removed,
    // added.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.change.day, a.place) < std::tie(b.change.day, b.place);
    });
    std::vector<ItemChange> changes;
    changes.reserve(placed.size());
    for (Placed& p : placed)
        changes.push_back(std::move(p.change));
    return changes;
}

std::vector<ChannelDayChanges> ReadChanges(store::Transaction& tx, const ChangesRequest& request) {
    std::vector<ChannelDay> days = ReadChannelDays(tx, request.date);
    if (request.channels) {
        // The page's channels in its order, each with its schedule first.
        std::vector<ChannelDay> chosen;
        // A channel without programmes on the date adds nothing, and an empty list of channels
        // gives no changes at all, unlike an absent one, which keeps every channel-day.
        for (const std::string& channel : *request.channels)
            for (bool announcements : {false, true})
                for (ChannelDay& day : days)
                    if (day.chenelId == channel && day.announcements == announcements) chosen.push_back(day);
        days = std::move(chosen);
    }
    return Comparison(tx, request.date, request.sinceExport).Compare(days);
}

std::optional<ChannelDayChanges> ReadProgrammeChanges(store::Transaction& tx, std::int64_t dateKey) {
    const auto rows = store::Query(tx, "select DATEPROG from PROGRAM where DATEKEY = ?", {dateKey});
    if (rows.empty()) return std::nullopt;
    const store::Date date = rows[0][0].AsDate();
    for (const ChannelDay& day : ReadChannelDays(tx, date)) {
        // `dateKey` may be an older version of the channel-day; the comparison still runs from the
        // current one.
        const bool here = std::any_of(day.versions.begin(), day.versions.end(),
                                      [&](const ChannelDayVersion& v) { return v.key == dateKey; });
        if (!here) continue;
        std::vector<ChannelDayChanges> changes = Comparison(tx, date, false).Compare({day});
        if (changes.empty()) return std::nullopt;
        return std::move(changes.front());
    }
    // The programme exists, but ReadChannelDays left it out, as it does with the category it
    // filters.
    return std::nullopt;
}

std::set<std::int64_t> ChangedProgrammes(store::Transaction& tx, const store::Date& date) {
    std::set<std::int64_t> keys;
    for (const ChannelDayChanges& day : ReadChanges(tx, {date, std::nullopt, false}))
        keys.insert(day.currentKey);
    return keys;
}

std::optional<std::string> ChangeMarkState(store::Transaction& tx, const store::Date& date) {
    std::string state;
    auto add = [&](store::Row&& r) {
        // Fields are parted by tabs and rows end with a newline; a null reads the same as an empty
        // text.
        for (std::size_t i = 0; i < r.size(); ++i)
            state += (r[i].IsNull()                            ? std::string()
                      : r[i].kind() == store::Value::Kind::Int ? std::to_string(r[i].AsInt())
                                                               : r[i].BytesOrEmpty()) +
                     (i + 1 < r.size() ? "\t" : "\n");
    };
    // In Firebird RDB$RECORD_VERSION is the number of the transaction that wrote the row, so this
    // counts the rows of the date written by the current one.
    const auto own = store::Query(tx,
                                  "select count(*) from PROGRAM where DATEPROG = ? and RDB$RECORD_VERSION = "
                                  "CURRENT_TRANSACTION",
                                  {date});
    if (own.at(0)[0].AsInt() > 0) return std::nullopt;
    // The fixed order makes equal rows give equal text, so two states can be compared as strings.
    store::Statement(tx, "select DATEKEY, STATUS, RDB$RECORD_VERSION from PROGRAM where DATEPROG = ? order by DATEKEY")
        .ForEachRow({date}, add);
    // The blank line ends the programmes, so their rows cannot run into those of the kept
    // versions.
    state += "\n";
    store::Statement(tx, "select V.DATEKEY, V.SEQ, V.WAS_STATUS, V.RDB$RECORD_VERSION from PROGRAM join "
                         "DESK_REPLACED_VERSION V on V.DATEKEY = PROGRAM.DATEKEY where PROGRAM.DATEPROG = ? order by "
                         "V.DATEKEY, V.SEQ")
        .ForEachRow({date}, add);
    return state;
}

std::string_view ChangeWord(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Added:
        return "добавлено"_w1251;
    case ChangeKind::Removed:
        return "удалено"_w1251;
    case ChangeKind::Moved:
        return "время"_w1251;
    case ChangeKind::Retitled:
        break;
    }
    // Retitled leaves the switch by its break, so this return also ends the function for a value
    // outside the enum.
    return "название"_w1251;
}

std::string ChangeLine(const ItemChange& c) {
    switch (c.kind) {
    case ChangeKind::Added:
        return std::string("добавлено: "_w1251) + c.newTime + " " + c.newTitle;
    case ChangeKind::Removed:
        return std::string("удалено: "_w1251) + c.oldTime + " " + c.oldTitle;
    case ChangeKind::Moved:
        // A move is paired by equal titles, so either title would do; below, a retitled item has
        // one time for the same reason.
        return std::string("время изменено: "_w1251) + c.newTitle + std::string(" — было "_w1251) + c.oldTime +
               std::string(", стало "_w1251) + c.newTime;
    case ChangeKind::Retitled:
        break;
    }
    return std::string("название изменено в "_w1251) + c.newTime + std::string(": было «"_w1251) + c.oldTitle +
           std::string("», стало «"_w1251) + c.newTitle + std::string("»"_w1251);
}

std::vector<std::string> ChangeReportLines(const std::vector<ChannelDayChanges>& changes) {
    if (changes.empty()) return {std::string("Изменений нет."_w1251)};
    std::vector<std::string> lines;
    for (const ChannelDayChanges& day : changes) {
        // A blank line goes between channel-days, not before the first.
        if (!lines.empty()) lines.emplace_back();
        lines.push_back(day.chenelId + (day.announcements ? std::string(" (анонсы)"_w1251) : std::string()) +
                        std::string(day.baselineExported ? ": изменения после выгрузки в файл"_w1251
                                                         : ": изменения после склейки"_w1251));
        for (const ItemChange& c : day.changes)
            lines.push_back(platform::FormatDate(c.day) + "  " + ChangeLine(c));
    }
    return lines;
}

std::vector<std::vector<std::string>> ChangeReportRows(const std::vector<ChannelDayChanges>& changes) {
    std::vector<std::vector<std::string>> rows;
    // No changes give no rows, without the sentence ChangeReportLines puts in their place. Cells
    // that do not apply stay empty, so each row has seven.
    for (const ChannelDayChanges& day : changes)
        for (const ItemChange& c : day.changes)
            rows.push_back({day.chenelId, platform::FormatDate(c.day), std::string(ChangeWord(c.kind)), c.oldTime,
                            c.oldTitle, c.newTime, c.newTitle});
    return rows;
}

} // namespace orlamo::list
