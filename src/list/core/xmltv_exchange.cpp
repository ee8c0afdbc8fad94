// The store's side of XMLTV: reading table programmes for export, and storing imported channels and days.
#include "list/core/xmltv_exchange.h"

#include "platform/clock.h"
#include "platform/program_version.h"
#include "store/desk_tables.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "store/programme_types.h"
#include "store/store_error.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace orlamo::list {

namespace {

// Column widths of PROGRAM.CHENELID and P.TYPES: longer values from a file are cut.
constexpr std::size_t kChenelIdWidth = 100;
constexpr std::size_t kTypesWidth = 50;

// One channel's items of one day. The pointers lead into the channels handed to ImportXmltv, so
// they hold only while that vector stays unchanged.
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

// The columns of P an item fills, in the order of StoredItem.
constexpr std::array<std::string_view, 5> kItemColumns = {"EFIRTIME", "TEXT", "TYPES", "NAME", "ANONS"};

std::string ItemColumnList() {
    std::string list;
    for (const std::string_view column : kItemColumns)
        list.append(list.empty() ? "" : ", ").append(column);
    return list;
}

// The stored form of an item: what P holds of it, in the order of kItemColumns.
std::vector<std::string> StoredItem(const text::XmltvItem& item) {
    // The type is cut here, for both the insert and the comparison with stored rows. Comparing an
    // uncut type of 60 characters with its stored 50 would make the day look changed at every
    // import.
    return {text::ClockText(item.minute), item.title, item.type.substr(0, kTypesWidth), item.shortTitle, item.anons};
}

} // namespace

namespace {

// The programmes of an export, read a programme at a time: the programme's row, then its items.
class ExportReader {
public:
    explicit ExportReader(store::Transaction& tx)
        // Prepared once for all the programmes; the blob texts come inline, and the items are sorted rather than
        // walked along the ID index, which would visit every item of the store for each programme.
        : programmeOf_(tx, "select CHENELID, SHIFTTIME, TYPES, case when " + std::string(store::kImportedCondition) +
                               " then 1 else 0 end as IMPORTED from PROGRAM where DATEKEY = ?"),
          itemsOf_(tx, "select DATEPROG, " + store::InlineBlob("EFIRTIME") + ", " + store::InlineBlob("TEXT") +
                           ", TYPES, " + store::InlineBlob("NAME") + ", " + store::InlineBlob("ANONS") +
                           " from P where DATEKEY = ? order by ID + 0") {}

    // The channel of programme `key` without its items; none for a programme that is no table. Raises StoreError
    // for an unknown key.
    std::optional<text::XmltvChannel> Programme(std::int64_t key, bool adapt) {
        const auto found = programmeOf_.Query({key});
        if (found.empty()) throw store::StoreError("no programme with the key " + std::to_string(key));
        const store::Row& programme = found.front();
        if (programme["TYPES"].BytesOrEmpty() != store::kTypeTable) return std::nullopt;
        const int shift = programme["SHIFTTIME"].IsNull() ? 0 : static_cast<int>(programme["SHIFTTIME"].AsInt());
        text::XmltvChannel channel{programme["CHENELID"].BytesOrEmpty(), adapt ? shift : 0, {}};
        // An imported day is counted in the zone of its feed, which its SHIFTTIME is.
        if (programme["IMPORTED"].AsInt() == 1) channel.dayShiftHours = shift;
        return channel;
    }

    // Programme `key`'s items into `channel`, in the order of arrival; counts those without a clock time.
    void Items(std::int64_t key, text::XmltvChannel& channel, int& itemsWithoutTime) {
        itemsOf_.ForEachRow({key}, [&](store::Row&& r) {
            if (!c_) c_.emplace(r);
            const ItemColumns& c = *c_;
            const auto clock = text::ParseClockTime(store::InlineBlobBytes(r, c.time));
            if (!clock) {
                ++itemsWithoutTime;
                return;
            }
            text::XmltvItem item;
            item.title = store::InlineBlobBytes(r, c.text);
            item.type = r[c.types].BytesOrEmpty();
            item.shortTitle = store::InlineBlobBytes(r, c.name);
            item.anons = store::InlineBlobBytes(r, c.anons);
            text::AppendItem(channel, r[c.day].AsDate(), *clock, std::move(item));
        });
    }

private:
    // The positions of an item's columns, found by name in the first item read.
    struct ItemColumns {
        explicit ItemColumns(const store::Row& r)
            : day(r.IndexOf("DATEPROG")), time(r.IndexOf("EFIRTIME")), text(r.IndexOf("TEXT")),
              types(r.IndexOf("TYPES")), name(r.IndexOf("NAME")), anons(r.IndexOf("ANONS")) {}
        std::size_t day, time, text, types, name, anons;
    };

    store::Statement programmeOf_;
    store::Statement itemsOf_;
    std::optional<ItemColumns> c_;
};

std::string GeneratorName() {
    return std::string("Orlamo ") + platform::kProgVersion;
}

} // namespace

XmltvExport ReadXmltvExport(store::Transaction& tx, const std::vector<std::int64_t>& keys, bool adapt) {
    XmltvExport out;
    ExportReader reader(tx);
    for (const std::int64_t key : keys) {
        std::optional<text::XmltvChannel> channel = reader.Programme(key, adapt);
        if (!channel) continue;
        reader.Items(key, *channel, out.itemsWithoutTime);
        out.channels.push_back(std::move(*channel));
        out.keys.push_back(key);
    }
    return out;
}

XmltvExport WriteXmltvExport(store::Transaction& tx, const std::vector<std::int64_t>& keys, bool adapt,
                             const text::XmltvWriter::Sink& sink) {
    XmltvExport out;
    ExportReader reader(tx);
    // Every programme's row first (an unknown key fails before anything is written), and the channels of the
    // document's head; then each programme's items, written and dropped before the next one's are read.
    std::vector<text::XmltvChannel> channels;
    for (const std::int64_t key : keys) {
        std::optional<text::XmltvChannel> channel = reader.Programme(key, adapt);
        if (!channel) continue;
        channels.push_back(std::move(*channel));
        out.keys.push_back(key);
    }
    text::XmltvWriter writer(sink, GeneratorName());
    for (const text::XmltvChannel& channel : channels)
        writer.Channel(channel.name);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        text::XmltvChannel& channel = channels[i];
        reader.Items(out.keys[i], channel, out.itemsWithoutTime);
        writer.Programmes(channel);
        std::vector<text::XmltvItem>().swap(channel.items); // its room too, not only its items
    }
    writer.Finish();
    return out;
}

std::string XmltvDocument(const std::vector<text::XmltvChannel>& channels) {
    return text::WriteXmltv(channels, GeneratorName());
}

void MarkXmltvExported(store::Transaction& tx, const std::vector<std::int64_t>& keys) {
    for (const std::int64_t key : keys)
        store::WriteStatus(tx, key, store::ProgrammeStatus::Exported);
    // One commit after all the statuses: an error in the loop leaves before it. It also commits
    // whatever else is pending in this transaction.
    tx.CommitRetaining();
}

struct XmltvImporter::State {
    explicit State(store::Transaction& t)
        : tx(t), all(t), find(t, "select DATEKEY, SHIFTTIME from PROGRAM where " +
                                     std::string(store::kImportedCondition) + " and CHENELID = ? and DATEPROG = ?"),
          storedItems(t, "select " + ItemColumnList() + " from P where DATEKEY = ? order by ID"),
          addProgramme(t, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, SHIFTTIME, "
                          "STATUS, TYPES) values (?, ?, ?, 'R', ?, ?, ?, ?, '" +
                              std::string(store::kTypeTable) + "')"),
          addItem(t, "insert into P (DATEKEY, DATEPROG, " + ItemColumnList() + ") values (?, ?, ?, ?, ?, ?, ?)"),
          addShortItem(t, "insert into P (DATEKEY, DATEPROG, " + ItemColumnList() + ") values (?, ?, " + ShortBlob() +
                              ", " + ShortBlob() + ", ?, " + ShortBlob() + ", " + ShortBlob() + ")"),
          dropItems(t, "delete from P where DATEKEY = ?"),
          renew(t, "update PROGRAM set STATUS = ?, SHIFTTIME = ? where DATEKEY = ?"),
          taken(t, "select 1 from PROGRAM where DATEKEY = ?"), moment(platform::CurrentClock().NowSeconds()) {}

    store::Transaction& tx;
    store::Savepoint all;
    store::Statement find, storedItems, addProgramme, addItem, addShortItem, dropItems, renew, taken;
    // Keys of imported programmes: the moment of the import, negated (see store/imported_programmes.h), one second
    // on for each further programme, skipping keys in use.
    std::int64_t moment;
    std::map<std::string, int> places;                          // CHENELID -> NUM, in order of first appearance
    std::set<std::pair<std::string, platform::CivilDate>> days; // channel-days of the document
    enum class Fate { Added, Changed, Unchanged };
    std::map<std::int64_t, Fate> fates;  // programmes the document touched
    std::map<std::int64_t, int> addedTo; // items this import added to a programme stored before
    std::map<std::int64_t, int> counts;  // items a programme the document touched holds now
    // Items this import wrote, by programme: (minute, hash of the values), sorted. A later part never takes them
    // away again, whatever its span.
    std::map<std::int64_t, std::vector<std::pair<int, std::size_t>>> written;
    XmltvImport result;

    std::int64_t NextKey() {
        for (;; ++moment) {
            if (moment >= store::kImportedMomentLimit)
                throw store::StoreError("no key is left for imported programmes");
            if (taken.Query({-moment}).empty()) return -moment++;
        }
    }
    // A text value that goes into a blob column as text: the engine makes the blob as it stores the row. A blob the
    // client sends is kept in the transaction's memory until it ends (some 30 bytes each), which a large import
    // would pile up.
    static constexpr std::size_t kShortBlob = 32000;
    static std::string ShortBlob() {
        return "cast(? as varchar(" + std::to_string(kShortBlob) + ") character set none)";
    }
    void Insert(std::int64_t key, platform::CivilDate day, const std::vector<std::string>& v) {
        const bool shortValues =
            std::all_of(v.begin(), v.end(), [](const std::string& x) { return x.size() <= kShortBlob; });
        (shortValues ? addShortItem : addItem).Execute({key, day, v[0], v[1], v[2], v[3], v[4]});
    }
    static std::size_t HashOf(const std::vector<std::string>& values) {
        std::size_t h = 0;
        for (const std::string& v : values)
            h = h * 1000003u ^ std::hash<std::string>{}(v);
        return h;
    }
    bool Ours(std::int64_t key, const Placed& p) const {
        const auto it = written.find(key);
        return it != written.end() &&
               std::binary_search(it->second.begin(), it->second.end(), std::make_pair(p.minute, HashOf(p.values)));
    }
    // Writes the items of a programme whose items are all gone; `ours` tells which of them this import brings.
    void Write(std::int64_t key, platform::CivilDate day, const std::vector<Placed>& items,
               const std::function<bool(const Placed&)>& ours) {
        auto& mine = written[key];
        mine.clear();
        for (const Placed& p : items) {
            Insert(key, day, p.values);
            if (ours(p)) mine.emplace_back(p.minute, HashOf(p.values));
        }
        std::sort(mine.begin(), mine.end());
    }

    void Day(const std::string& chenelId, int num, platform::CivilDate day, int from, int to, int shift,
             std::vector<Placed> now) {
        days.emplace(chenelId, day);
        const auto found = find.Query({chenelId, day});
        if (found.empty()) {
            const std::int64_t key = NextKey();
            addProgramme.Execute({key, day, chenelId, store::kImportedSubVariant, std::min(num, 32767),
                                  static_cast<std::int64_t>(shift), store::kStatusNewDownload});
            Write(key, day, now, [](const Placed&) { return true; });
            fates[key] = Fate::Added;
            counts[key] = static_cast<int>(now.size());
            result.itemsAdded += static_cast<int>(now.size());
            return;
        }
        const std::int64_t key = found.front()[0].AsInt();
        const int storedShift = found.front()[1].IsNull() ? 0 : static_cast<int>(found.front()[1].AsInt());
        fates.emplace(key, Fate::Unchanged);
        // The stored items placed in their day as the export places them, in the zone the day is counted in.
        text::XmltvChannel placing("", storedShift);
        placing.dayShiftHours = storedShift;
        std::vector<Placed> before;
        for (const store::Row& r : storedItems.Query({key})) {
            std::vector<std::string> values;
            for (const std::string_view column : kItemColumns)
                values.push_back(r[column].BytesOrEmpty());
            const auto clock = text::ParseClockTime(values[0]);
            text::AppendItem(placing, day, clock ? *clock : 0, {});
            before.push_back({clock ? placing.items.back().minute : from - 1, std::move(values)});
        }
        counts[key] = static_cast<int>(before.size());
        // Items outside the span stay, and so do those this import wrote; inside it the document's items take the
        // place of the stored ones.
        std::vector<Placed> merged;
        std::vector<const Placed*> inside;
        for (const Placed& p : before) {
            if (p.minute >= from && p.minute < to && !Ours(key, p))
                inside.push_back(&p);
            else
                merged.push_back(p);
        }
        int same = 0;
        std::vector<Placed> fresh;
        for (Placed& p : now) {
            const auto match = std::find_if(inside.begin(), inside.end(), [&](const Placed* q) {
                return q && q->minute == p.minute && q->values == p.values;
            });
            if (match != inside.end()) {
                *match = nullptr;
                ++same;
            }
            if (std::find(merged.begin(), merged.end(), p) == merged.end()) fresh.push_back(std::move(p)); // no repeat
        }
        const int dropped = static_cast<int>(inside.size()) - same;
        const int added = static_cast<int>(fresh.size()) - same;
        const std::vector<Placed> brought = fresh;
        merged.insert(merged.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        std::stable_sort(merged.begin(), merged.end(),
                         [](const Placed& a, const Placed& b) { return a.minute < b.minute; });
        if (merged == before && storedShift == shift) return;
        store::KeepReplacedItems(tx, key);
        dropItems.Execute({key});
        renew.Execute({store::kStatusNewDownload, static_cast<std::int64_t>(shift), key});
        Write(key, day, merged, [&](const Placed& p) {
            return Ours(key, p) || std::find(brought.begin(), brought.end(), p) != brought.end();
        });
        if (fates[key] == Fate::Unchanged) fates[key] = Fate::Changed;
        counts[key] = static_cast<int>(merged.size());
        addedTo[key] += added;
        result.itemsAdded += added;
        result.itemsReplaced += dropped;
    }
};

XmltvImporter::XmltvImporter(store::Transaction& tx) : s_(std::make_unique<State>(tx)) {}
XmltvImporter::~XmltvImporter() = default;

void XmltvImporter::Add(const std::vector<text::XmltvChannel>& channels) {
    for (const text::XmltvChannel& channel : channels) {
        const std::string chenelId = channel.name.substr(0, kChenelIdWidth);
        const int num = s_->places.emplace(chenelId, static_cast<int>(s_->places.size()) + 1).first->second;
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
            std::vector<Placed> now;
            for (const text::XmltvItem* item : programme.items)
                now.push_back({item->minute, StoredItem(*item)});
            s_->Day(chenelId, num, day, from, to, shift, std::move(now));
        }
    }
}

XmltvImport XmltvImporter::Finish() {
    XmltvImport result = s_->result;
    result.channels = static_cast<int>(s_->places.size());
    result.days = static_cast<int>(s_->days.size());
    for (const auto& [key, fate] : s_->fates) {
        const int count = s_->counts[key];
        // Kept: what a programme stored before holds that this import did not add to it.
        if (fate != State::Fate::Added) result.itemsKept += count - s_->addedTo[key];
        if (fate == State::Fate::Unchanged) {
            ++result.unchanged;
            continue;
        }
        ++(fate == State::Fate::Added ? result.added : result.replaced);
        result.items += count;
        result.keys.push_back(key);
    }
    // Keys in the order the programmes were made: from the import's moment on.
    std::sort(result.keys.begin(), result.keys.end(), std::greater<>());
    s_->all.Release();
    s_->tx.CommitRetaining();
    return result;
}

XmltvImport ImportXmltv(store::Transaction& tx, const std::vector<text::XmltvChannel>& channels) {
    XmltvImporter importer(tx);
    importer.Add(channels);
    return importer.Finish();
}

} // namespace orlamo::list
