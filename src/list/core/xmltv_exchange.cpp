// The store's side of XMLTV: reading table programmes for export, and storing imported channels and days.
#include "list/core/xmltv_exchange.h"

#include "platform/program_version.h"
#include "store/desk_tables.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "store/programme_types.h"
#include "store/store_error.h"

#include <array>
#include <map>
#include <optional>

namespace orlamo::list {

namespace {

// Column widths of PROGRAM.CHENELID and P.TYPES: longer values from a file are cut.
constexpr std::size_t kChenelIdWidth = 100;
constexpr std::size_t kTypesWidth = 50;

struct DayProgramme {
    platform::CivilDate day;
    std::vector<const text::XmltvItem*> items;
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
    return {text::ClockText(item.minute), item.title, item.type.substr(0, kTypesWidth), item.shortTitle, item.anons};
}

std::int64_t NextImportedKey(store::Transaction& tx) {
    const auto rows = store::Query(tx, "select max(DATEKEY) from PROGRAM where DATEKEY < " +
                                           std::to_string(store::kImportedKeyLimit));
    const std::int64_t key = rows.empty() || rows.front()[0].IsNull() ? 1 : rows.front()[0].AsInt() + 1;
    if (key >= store::kImportedKeyLimit) throw store::StoreError("no key is left for imported programmes");
    return key;
}

} // namespace

namespace {

// The programmes of an export, read a programme at a time: the programme's row, then its items.
class ExportReader {
public:
    explicit ExportReader(store::Transaction& tx)
        // Prepared once for all the programmes; the blob texts come inline, and the items are sorted rather than
        // walked along the ID index, which would visit every item of the store for each programme.
        : programmeOf_(tx, "select CHENELID, SHIFTTIME, TYPES from PROGRAM where DATEKEY = ?"),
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
        return text::XmltvChannel{programme["CHENELID"].BytesOrEmpty(), adapt ? shift : 0, {}};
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
    tx.CommitRetaining();
}

XmltvImport ImportXmltv(store::Transaction& tx, const std::vector<text::XmltvChannel>& channels) {
    XmltvImport result;
    store::Savepoint all(tx);
    const std::string imported(store::kImportedCondition);
    store::Statement find(tx, "select DATEKEY from PROGRAM where " + imported + " and CHENELID = ? and DATEPROG = ?");
    store::Statement storedItems(tx, "select " + ItemColumnList() + " from P where DATEKEY = ? order by ID");
    store::Statement addProgramme(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, NUM, "
                                      "SHIFTTIME, STATUS, TYPES) values (?, ?, ?, 'R', ?, ?, 0, ?, '" +
                                          std::string(store::kTypeTable) + "')");
    store::Statement addItem(tx, "insert into P (DATEKEY, DATEPROG, " + ItemColumnList() +
                                     ") values (?, ?, ?, ?, ?, ?, ?)");
    store::Statement dropItems(tx, "delete from P where DATEKEY = ?");
    store::Statement renew(tx, "update PROGRAM set STATUS = ? where DATEKEY = ?");
    std::int64_t nextKey = 0;

    int num = 0;
    for (const text::XmltvChannel& channel : channels) {
        ++num;
        const std::string chenelId = channel.name.substr(0, kChenelIdWidth);
        std::map<platform::CivilDate, DayProgramme> days;
        for (const text::XmltvItem& item : channel.items) {
            DayProgramme& d = days[item.day];
            d.day = item.day;
            d.items.push_back(&item);
        }
        for (const auto& [day, programme] : days) {
            const auto found = find.Query({chenelId, day});
            std::int64_t key = 0;
            if (!found.empty()) {
                key = found.front()[0].AsInt();
                std::vector<std::vector<std::string>> before;
                for (const store::Row& r : storedItems.Query({key})) {
                    std::vector<std::string>& stored = before.emplace_back();
                    for (const std::string_view column : kItemColumns)
                        stored.push_back(r[column].BytesOrEmpty());
                }
                std::vector<std::vector<std::string>> now;
                for (const text::XmltvItem* item : programme.items)
                    now.push_back(StoredItem(*item));
                if (before == now) {
                    ++result.unchanged;
                    continue;
                }
                store::KeepReplacedItems(tx, key);
                dropItems.Execute({key});
                renew.Execute({store::kStatusNewDownload, key});
                ++result.replaced;
            } else {
                key = nextKey ? nextKey : NextImportedKey(tx);
                if (key >= store::kImportedKeyLimit) throw store::StoreError("no key is left for imported programmes");
                nextKey = key + 1;
                addProgramme.Execute(
                    {key, day, chenelId, store::kImportedSubVariant, std::min(num, 32767), store::kStatusNewDownload});
                ++result.added;
            }
            for (const text::XmltvItem* item : programme.items) {
                const std::vector<std::string> v = StoredItem(*item);
                addItem.Execute({key, day, v[0], v[1], v[2], v[3], v[4]});
                ++result.items;
            }
            result.keys.push_back(key);
        }
    }
    all.Release();
    tx.CommitRetaining();
    return result;
}

} // namespace orlamo::list
