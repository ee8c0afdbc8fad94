// The store's side of XMLTV: reading table programmes for export, and storing imported channels and days.
#include "list/core/xmltv_exchange.h"

#include "platform/clock.h"
#include "platform/program_version.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "store/store_error.h"

#include <algorithm>
#include <map>

namespace orlamo::list {

namespace {

// Column widths of PROGRAM.CHENELID and P.TYPES: longer values from a file are cut.
constexpr std::size_t kChenelIdWidth = 100;
constexpr std::size_t kTypesWidth = 50;

struct DayProgramme {
    platform::CivilDate day;
    std::vector<const text::XmltvItem*> items;
};

// An item of a day: where it starts (minutes after the day's Moscow midnight) and its stored values.
struct Placed {
    int minute = 0;
    std::vector<std::string> values;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// The stored form of an item: what P holds of it, in its columns' order.
std::vector<std::string> StoredItem(const text::XmltvItem& item) {
    return {text::ClockText(item.minute), item.title, item.type.substr(0, kTypesWidth), item.shortTitle, item.anons};
}

} // namespace

XmltvExport ReadXmltvExport(store::Transaction& tx, const std::vector<std::int64_t>& keys, bool adapt) {
    XmltvExport out;
    // Prepared once for all the programmes; the blob texts come inline, and the items are sorted rather than
    // walked along the ID index, which would visit every item of the store for each programme.
    store::Statement programmeOf(tx, "select CHENELID, SHIFTTIME, TYPES, case when " +
                                         std::string(store::kImportedCondition) +
                                         " then 1 else 0 end from PROGRAM where DATEKEY = ?");
    store::Statement itemsOf(tx, "select DATEPROG, " + store::InlineBlob("EFIRTIME") + ", " +
                                     store::InlineBlob("TEXT") + ", TYPES, " + store::InlineBlob("NAME") + ", " +
                                     store::InlineBlob("ANONS") + " from P where DATEKEY = ? order by ID + 0");
    constexpr std::size_t kDay = 0, kTime = 1, kText = 3, kTypes = 5, kName = 6, kAnons = 8;
    for (const std::int64_t key : keys) {
        const auto programme = programmeOf.Query({key});
        if (programme.empty()) throw store::StoreError("no programme with the key " + std::to_string(key));
        if (programme.front()[2].BytesOrEmpty() != "TAB") continue;
        const int shift = programme.front()[1].IsNull() ? 0 : static_cast<int>(programme.front()[1].AsInt());
        text::XmltvChannel channel{programme.front()[0].BytesOrEmpty(), adapt ? shift : 0, {}};
        // An imported day is counted in the zone of its feed, which its SHIFTTIME is.
        if (programme.front()[3].AsInt() == 1) channel.dayShiftHours = shift;
        itemsOf.ForEachRow({key}, [&](store::Row&& r) {
            const auto clock = text::ParseClockTime(store::InlineBlobBytes(r, kTime));
            if (!clock) {
                ++out.itemsWithoutTime;
                return;
            }
            text::XmltvItem item;
            item.title = store::InlineBlobBytes(r, kText);
            item.type = r[kTypes].BytesOrEmpty();
            item.shortTitle = store::InlineBlobBytes(r, kName);
            item.anons = store::InlineBlobBytes(r, kAnons);
            text::AppendItem(channel, r[kDay].AsDate(), *clock, std::move(item));
        });
        out.channels.push_back(std::move(channel));
        out.keys.push_back(key);
    }
    return out;
}

std::string XmltvDocument(const std::vector<text::XmltvChannel>& channels) {
    return text::WriteXmltv(channels, std::string("Orlamo ") + platform::kProgVersion);
}

void MarkXmltvExported(store::Transaction& tx, const std::vector<std::int64_t>& keys) {
    for (const std::int64_t key : keys)
        store::WriteStatus(tx, key, store::ProgrammeStatus::Exported);
    tx.CommitRetaining();
}

XmltvImport ImportXmltv(store::Transaction& tx, const std::vector<text::XmltvChannel>& channels) {
    XmltvImport result;
    store::Savepoint all(tx);
    const std::string imported(store::kImportedCondition);
    store::Statement find(tx, "select DATEKEY, SHIFTTIME from PROGRAM where " + imported +
                                  " and CHENELID = ? and DATEPROG = ?");
    store::Statement storedItems(tx, "select EFIRTIME, TEXT, TYPES, NAME, ANONS from P where DATEKEY = ? order by ID");
    store::Statement addProgramme(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, "
                                      "SHIFTTIME, STATUS, TYPES) values (?, ?, ?, 'R', ?, ?, ?, ?, 'TAB')");
    store::Statement addItem(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                                 "values (?, ?, ?, ?, ?, ?, ?)");
    store::Statement dropItems(tx, "delete from P where DATEKEY = ?");
    store::Statement renew(tx, "update PROGRAM set STATUS = ?, SHIFTTIME = ? where DATEKEY = ?");
    store::Statement taken(tx, "select 1 from PROGRAM where DATEKEY = ?");
    // Keys of imported programmes: the moment of the import, negated (see store/imported_programmes.h), one second
    // on for each further programme, skipping keys in use.
    std::int64_t moment = platform::CurrentClock().NowSeconds();
    auto nextKey = [&] {
        for (;; ++moment) {
            if (moment >= store::kImportedMomentLimit)
                throw store::StoreError("no key is left for imported programmes");
            if (taken.Query({-moment}).empty()) return -moment++;
        }
    };

    int num = 0;
    for (const text::XmltvChannel& channel : channels) {
        ++num;
        ++result.channels;
        const std::string chenelId = channel.name.substr(0, kChenelIdWidth);
        std::map<platform::CivilDate, DayProgramme> days;
        for (const text::XmltvItem& item : channel.items) {
            DayProgramme& d = days[item.day];
            d.day = item.day;
            d.items.push_back(&item);
        }
        for (auto& [day, programme] : days) {
            // The span the document covers on that day, and the zone the day was given in.
            int from = programme.items.front()->minute, to = from, shift = channel.dayShiftHours;
            for (const text::XmltvItem* item : programme.items)
                to = std::max(to, item->minute + 1);
            for (const text::XmltvDay& d : channel.days) {
                if (d.day != day) continue;
                from = std::min(from, d.from);
                to = std::max(to, d.to);
                shift = d.shiftHours;
            }
            ++result.days;
            std::vector<Placed> now;
            for (const text::XmltvItem* item : programme.items)
                now.push_back({item->minute, StoredItem(*item)});
            const auto found = find.Query({chenelId, day});
            if (found.empty()) {
                const std::int64_t key = nextKey();
                addProgramme.Execute({key, day, chenelId, store::kImportedSubVariant, std::min(num, 32767),
                                      static_cast<std::int64_t>(shift), store::kStatusNewDownload});
                for (const Placed& p : now)
                    addItem.Execute({key, day, p.values[0], p.values[1], p.values[2], p.values[3], p.values[4]});
                ++result.added;
                result.itemsAdded += static_cast<int>(now.size());
                result.items += static_cast<int>(now.size());
                result.keys.push_back(key);
                continue;
            }
            const std::int64_t key = found.front()[0].AsInt();
            const int storedShift = found.front()[1].IsNull() ? 0 : static_cast<int>(found.front()[1].AsInt());
            // The stored items placed in their day as the export places them, in the zone the day is counted in.
            text::XmltvChannel placing("", storedShift);
            placing.dayShiftHours = storedShift;
            std::vector<Placed> before;
            for (const store::Row& r : storedItems.Query({key})) {
                std::vector<std::string> values{r[0].BytesOrEmpty(), r[1].BytesOrEmpty(), r[2].BytesOrEmpty(),
                                                r[3].BytesOrEmpty(), r[4].BytesOrEmpty()};
                const auto clock = text::ParseClockTime(values[0]);
                text::AppendItem(placing, day, clock ? *clock : 0, {});
                before.push_back({clock ? placing.items.back().minute : from - 1, std::move(values)});
            }
            // Items outside the span stay; inside it the document's items take the place of the stored ones.
            std::vector<Placed> merged;
            std::vector<const Placed*> inside;
            for (const Placed& p : before) {
                if (p.minute >= from && p.minute < to)
                    inside.push_back(&p);
                else
                    merged.push_back(p);
            }
            int same = 0;
            for (const Placed& p : now) {
                const auto match = std::find_if(inside.begin(), inside.end(), [&](const Placed* q) {
                    return q && q->minute == p.minute && q->values == p.values;
                });
                if (match != inside.end()) {
                    *match = nullptr;
                    ++same;
                }
            }
            merged.insert(merged.end(), now.begin(), now.end());
            std::stable_sort(merged.begin(), merged.end(),
                             [](const Placed& a, const Placed& b) { return a.minute < b.minute; });
            const int keptOutside = static_cast<int>(before.size() - inside.size());
            if (merged == before && storedShift == shift) {
                ++result.unchanged;
                result.itemsKept += static_cast<int>(before.size());
                continue;
            }
            dropItems.Execute({key});
            renew.Execute({store::kStatusNewDownload, static_cast<std::int64_t>(shift), key});
            for (const Placed& p : merged)
                addItem.Execute({key, day, p.values[0], p.values[1], p.values[2], p.values[3], p.values[4]});
            ++result.replaced;
            result.itemsKept += keptOutside + same;
            result.itemsAdded += static_cast<int>(now.size()) - same;
            result.itemsReplaced += static_cast<int>(inside.size()) - same;
            result.items += static_cast<int>(merged.size());
            result.keys.push_back(key);
        }
    }
    all.Release();
    tx.CommitRetaining();
    return result;
}

} // namespace orlamo::list
