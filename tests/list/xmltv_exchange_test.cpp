// XMLTV and the store: export of table programmes (order of arrival, adapted zones, items without a time), import
// of channel days with their keys and marks, a second import that adds nothing, an import undone whole when it
// fails, the round trip, and the "login" key list that never names an imported programme.
#include "list/core/list_query.h"
#include "list/core/xmltv_exchange.h"

#include "net/synchronisation.h"
#include "platform/clock.h"
#include "platform/w1251_literal.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"

#include "../store/store_fixture.h"

#include <cstring>

using namespace orlamo;
using namespace orlamo::list;
using namespace cp1251::literals;
using platform::CivilDate;

namespace {

constexpr std::string_view kFirst = "Первый канал"_w1251;
constexpr std::string_view kCulture = "Культура"_w1251;
constexpr std::string_view kFilm = "Х/ф \"Брат\" (16+)"_w1251;
constexpr std::string_view kFilmType = "Х/ф"_w1251;
constexpr std::string_view kNews = "Новости"_w1251;
constexpr CivilDate kMonday{2026, 12, 14};
constexpr CivilDate kTuesday{2026, 12, 15};

struct StoredItem {
    CivilDate day;
    std::string time, text, types, name, anons;
};

// The moment every import of these tests runs at.
constexpr std::int64_t kImportMoment = 1'800'000'000;

class XmltvStoreTest : public store::testing::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        platform::SetClock(&clock_);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        StoreTest::TearDown();
    }
    platform::ManualClock clock_{kImportMoment};

    void AddProgramme(std::int64_t key, std::string_view channel, const char* types, int shift,
                      const std::vector<StoredItem>& items, std::string_view subVariant = "") {
        store::Exec(
            *tx,
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, SHIFTTIME, STATUS, TYPES) "
            "values (?, ?, ?, 'R', ?, ?, ?, ?)",
            {key, kMonday, std::string(channel), std::string(subVariant), shift, store::kStatusNewDownload, types});
        for (const StoredItem& i : items)
            store::Exec(*tx,
                        "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                        "values (?, ?, ?, ?, ?, ?, ?)",
                        {key, i.day, i.time, i.text, i.types, i.name, i.anons});
    }
    // The weekly programme of one channel as the service sends it: two days, a night item, a time left empty.
    void AddWeek(std::int64_t key, std::string_view channel, int shift) {
        AddProgramme(key, channel, "TAB", shift,
                     {{kMonday, "06:00", std::string(kNews), "", "", ""},
                      {kMonday, "21.00", std::string(kFilm), std::string(kFilmType), std::string("Брат"_w1251),
                       std::string("Бодров"_w1251)},
                      {kMonday, "", std::string("Программа может измениться"_w1251), "", "", ""},
                      {kMonday, "1:30", std::string("Ночь"_w1251), "", "", ""},
                      {kTuesday, "06:05", std::string(kNews), "", "", ""}});
    }
    // Every imported item as "channel|day|time|text|types|name|anons", in programme and arrival order.
    std::vector<std::string> ImportedItems() {
        std::vector<std::string> out;
        for (const store::Row& r :
             store::Query(*tx, "select PROGRAM.CHENELID, P.DATEPROG, P.EFIRTIME, P.TEXT, P.TYPES, P.NAME, P.ANONS "
                               "from PROGRAM, P where P.DATEKEY = PROGRAM.DATEKEY and " +
                                   std::string(store::kImportedCondition) + " order by PROGRAM.DATEKEY desc, P.ID")) {
            out.push_back(r[0].AsBytes() + "|" + platform::FormatDate(r[1].AsDate()) + "|" + r[2].AsBytes() + "|" +
                          r[3].AsBytes() + "|" + r[4].AsBytes() + "|" + r[5].AsBytes() + "|" + r[6].AsBytes());
        }
        return out;
    }
};

// The items as moments (Moscow minutes since 1970) with their values, whatever day they are filed under, in order.
std::vector<std::pair<std::int64_t, text::XmltvItem>> Moments(const std::vector<text::XmltvItem>& items) {
    std::vector<std::pair<std::int64_t, text::XmltvItem>> out;
    for (text::XmltvItem i : items) {
        const std::int64_t at = platform::DaysFromCivil(i.day) * 1440 + i.minute;
        i.day = {};
        i.minute = 0;
        out.emplace_back(at, i);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

} // namespace

TEST_F(XmltvStoreTest, ExportsTableProgrammesInTheirZones) {
    AddWeek(1700000000, kFirst, 3);
    AddWeek(1700000600, kCulture, 0);
    AddProgramme(1700001200, kCulture, "TXT", 0, {});
    const XmltvExport plain = ReadXmltvExport(*tx, {1700000600, 1700001200, 1700000000}, false);
    EXPECT_EQ(plain.keys, (std::vector<std::int64_t>{1700000600, 1700000000})); // the text programme is left out
    EXPECT_EQ(plain.itemsWithoutTime, 2);
    ASSERT_EQ(plain.channels.size(), 2u);
    EXPECT_EQ(plain.channels[1].name, kFirst);
    EXPECT_EQ(plain.channels[1].shiftHours, 0);
    const auto& items = plain.channels[1].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].anons, "Бодров"_w1251);
    EXPECT_EQ(items[1].shortTitle, "Брат"_w1251);
    EXPECT_EQ(items[2].minute, 1440 + 90); // after midnight: the next calendar day
    EXPECT_EQ(items[3].day, kTuesday);

    const std::string moscow = XmltvDocument(plain);
    EXPECT_NE(moscow.find("start=\"20261215013000 +0300\""), std::string::npos);
    EXPECT_NE(moscow.find("generator-info-name=\"Orlamo "), std::string::npos);
    const std::string adapted = XmltvDocument(ReadXmltvExport(*tx, {1700000000}, true));
    EXPECT_NE(adapted.find("start=\"20261215043000 +0600\""), std::string::npos);
    EXPECT_THROW(ReadXmltvExport(*tx, {42}, false), store::StoreError);
}

// The document written as it goes is the one made whole, in pieces of a bounded size; a programme's items are read
// only when its turn comes, an unknown key fails before anything is written, and a sink that fails ends the export.
TEST_F(XmltvStoreTest, ExportWrittenAsItGoesIsTheWholeDocumentInPieces) {
    std::vector<std::int64_t> keys;
    for (int i = 0; i < 300; ++i) { // a document of several pieces
        keys.push_back(1700000000 + 600 * i);
        AddWeek(keys.back(), i % 3 ? kFirst : kCulture, i % 4);
    }
    AddProgramme(1600000000, kCulture, "TXT", 0, {});
    keys.insert(keys.begin() + 7, 1600000000);
    for (const bool adapt : {false, true}) {
        const XmltvExport whole = ReadXmltvExport(*tx, keys, adapt);
        std::vector<std::string> pieces;
        const XmltvExport written =
            WriteXmltvExport(*tx, keys, adapt, [&](std::string_view piece) { pieces.emplace_back(piece); });
        EXPECT_GT(pieces.size(), 2u);
        std::string joined;
        for (const std::string& piece : pieces) {
            EXPECT_LE(piece.size(), text::XmltvWriter::kFlushAt + 4096);
            joined += piece;
        }
        EXPECT_TRUE(joined == XmltvDocument(whole)) << adapt;
        EXPECT_EQ(written.keys, whole.keys);
        EXPECT_EQ(written.itemsWithoutTime, whole.itemsWithoutTime);
        EXPECT_TRUE(written.channels.empty());
    }
    int calls = 0;
    EXPECT_THROW(WriteXmltvExport(*tx, {1700000000, 42}, false, [&](std::string_view) { ++calls; }), store::StoreError);
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(WriteXmltvExport(*tx, keys, false,
                                  [&](std::string_view) {
                                      if (++calls == 2) throw std::runtime_error("disk full");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
}

TEST_F(XmltvStoreTest, ImportStoresChannelDaysOnceAndNeverMeetsTheServicesKeys) {
    AddWeek(1700000000, kFirst, 0);
    AddProgramme(101, "Small", "TAB", 0, {}); // a small key of the service's
    // A programme imported at the same moment before: its key is skipped.
    AddProgramme(-kImportMoment, "Earlier", "TAB", 0, {}, store::kImportedSubVariant);
    const std::string doc = XmltvDocument(ReadXmltvExport(*tx, {1700000000}, false));

    const XmltvImport first = ImportXmltv(*tx, text::ReadXmltv(doc));
    EXPECT_EQ(first.added, 2); // Monday (with its night item) and Tuesday
    EXPECT_EQ(first.items, 4);
    EXPECT_EQ(first.itemsAdded, 4);
    // Keyed by the moment of the import, negated: the list shows that moment as the save time.
    EXPECT_EQ(first.keys, (std::vector<std::int64_t>{-kImportMoment - 1, -kImportMoment - 2}));
    EXPECT_EQ(DateDisplay(first.keys[0]), DateDisplay(kImportMoment + 1));
    store::Exec(*tx, "delete from PROGRAM where DATEKEY = ?", {-kImportMoment});
    EXPECT_EQ(Column("select DATEPROG || '|' || VARIANT || '|' || SUBVARIANT || '|' || TYPES || '|' || SHIFTTIME || "
                     "'|' || NUM || '|' || STATUS from PROGRAM where DATEKEY < 0 order by DATEKEY desc"),
              (std::vector<std::string>{"2026-12-14|R|XMLTV|TAB|0|1|" + std::string(store::kStatusNewDownload),
                                        "2026-12-15|R|XMLTV|TAB|0|1|" + std::string(store::kStatusNewDownload)}));
    const std::string first_ = std::string(kFirst);
    EXPECT_EQ(ImportedItems(),
              (std::vector<std::string>{first_ + "|14.12.2026|06:00|" + std::string(kNews) + "|||",
                                        first_ + "|14.12.2026|21:00|" + std::string(kFilm) + "|" +
                                            std::string(kFilmType) + "|" + std::string("Брат|Бодров"_w1251),
                                        first_ + "|14.12.2026|01:30|" + std::string("Ночь"_w1251) + "|||",
                                        first_ + "|15.12.2026|06:05|" + std::string(kNews) + "|||"}));

    // The same file again adds nothing; a changed day gets its new items and is new again.
    const std::string monday = std::to_string(first.keys[0]);
    store::Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = " + monday, {store::kStatusExported});
    const XmltvImport again = ImportXmltv(*tx, text::ReadXmltv(doc));
    EXPECT_EQ(again.added + again.replaced, 0);
    EXPECT_EQ(again.unchanged, 2);
    EXPECT_EQ(Column("select count(*) from P"), std::vector<std::string>{"9"});
    EXPECT_EQ(again.itemsKept, 4);
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = " + monday),
              std::vector<std::string>{std::string(store::kStatusExported)});
    std::vector<text::XmltvChannel> changed = text::ReadXmltv(doc);
    changed[0].items[0].title = "Утро"_w1251;
    const XmltvImport third = ImportXmltv(*tx, changed);
    EXPECT_EQ(third.replaced, 1);
    EXPECT_EQ(third.unchanged, 1);
    EXPECT_EQ(third.itemsAdded, 1);
    EXPECT_EQ(third.itemsReplaced, 1);
    EXPECT_EQ(third.itemsKept, 2 + 1);
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = " + monday),
              std::vector<std::string>{std::string(store::kStatusNewDownload)});
    EXPECT_EQ(ImportedItems().front(), first_ + "|14.12.2026|06:00|" + std::string("Утро|||"_w1251));

    // The "login" list names the service's programmes, small keys included, and no imported one.
    EXPECT_EQ(net::StoredKeyList(*tx), "101,1700000000");
}

TEST_F(XmltvStoreTest, AFailedImportLeavesTheStoreAsItWas) {
    AddWeek(1700000000, kFirst, 0);
    std::vector<text::XmltvChannel> channels =
        text::ReadXmltv(XmltvDocument(ReadXmltvExport(*tx, {1700000000}, false)));
    channels[0].items.resize(3); // Monday only
    ImportXmltv(*tx, channels);
    const std::vector<std::string> before = ImportedItems();
    // Monday changes (its items are replaced first), then Tuesday needs a key and none is left: the last moment a
    // key can hold is taken.
    clock_.SetNowSeconds(store::kImportedMomentLimit - 1);
    store::Exec(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (?, ?, 'x', 'R')",
                {-(store::kImportedMomentLimit - 1), kMonday});
    channels = text::ReadXmltv(XmltvDocument(ReadXmltvExport(*tx, {1700000000}, false)));
    channels[0].items[0].title = "changed";
    EXPECT_THROW(ImportXmltv(*tx, channels), store::StoreError);
    EXPECT_EQ(ImportedItems(), before);
}

TEST_F(XmltvStoreTest, RoundTripGivesBackTheItems) {
    AddWeek(1700000000, kFirst, 3);
    AddWeek(1700000600, kCulture, -1);
    for (const bool adapt : {false, true}) {
        const XmltvExport out = ReadXmltvExport(*tx, {1700000000, 1700000600}, adapt);
        store::Exec(*tx, "delete from PROGRAM where " + std::string(store::kImportedCondition));
        ImportXmltv(*tx, text::ReadXmltv(XmltvDocument(out)));
        const XmltvExport back = ReadXmltvExport(
            *tx,
            [&] {
                std::vector<std::int64_t> keys;
                for (const store::Row& r :
                     store::Query(*tx, "select DATEKEY from PROGRAM where " + std::string(store::kImportedCondition) +
                                           " order by DATEKEY desc"))
                    keys.push_back(r[0].AsInt());
                return keys;
            }(),
            false);
        // Channel days come back as programmes of their own: join them per channel again.
        std::map<std::string, std::vector<text::XmltvItem>> items;
        for (const text::XmltvChannel& c : back.channels)
            items[c.name].insert(items[c.name].end(), c.items.begin(), c.items.end());
        ASSERT_EQ(items.size(), 2u) << adapt;
        // Adapted, the days are counted in the zone they were written in: the same moments, filed by that zone.
        for (const text::XmltvChannel& c : out.channels)
            EXPECT_EQ(Moments(items[c.name]), Moments(c.items)) << adapt;
    }
}

TEST_F(XmltvStoreTest, ADocumentStoredInPartsIsStoredWhole) {
    // Out of order, read two programmes at a time: the second part's span covers the first part's 10:00 item, which
    // stays; a repeat in a later part is stored once; a refused document after a part undoes the part too.
    std::string doc = "<tv>";
    for (const char* hour : {"10", "06", "12", "08", "10", "14"})
        doc += std::string("<programme start=\"20261214") + hour + "0000 +0300\" channel=\"a\"><title>t" + hour +
               "</title></programme>\n";
    auto readInParts = [](const std::string& bytes, XmltvImporter& importer) {
        std::size_t at = 0;
        text::ReadXmltvParts(
            [&](char* buffer, std::size_t size) {
                const std::size_t n = std::min(size, bytes.size() - at);
                std::memcpy(buffer, bytes.data() + at, n);
                at += n;
                return n;
            },
            [&](std::vector<text::XmltvChannel>&& part) { importer.Add(part); }, 2);
    };
    {
        XmltvImporter importer(*tx);
        readInParts(doc + "</tv>", importer);
        const XmltvImport result = importer.Finish();
        EXPECT_EQ(result.added, 1);
        EXPECT_EQ(result.days, 1);
        EXPECT_EQ(result.itemsAdded, 5);
    }
    EXPECT_EQ(ImportedItems(), (std::vector<std::string>{"a|14.12.2026|06:00|t06|||", "a|14.12.2026|08:00|t08|||",
                                                         "a|14.12.2026|10:00|t10|||", "a|14.12.2026|12:00|t12|||",
                                                         "a|14.12.2026|14:00|t14|||"}));
    {
        XmltvImporter importer(*tx);
        EXPECT_THROW(readInParts(doc + "<programme start=\"soon\" channel=\"b\"/></tv>", importer), text::XmltvError);
    }
    EXPECT_EQ(ImportedItems().size(), 5u);
    EXPECT_EQ(Column("select count(*) from PROGRAM where CHENELID = 'b'"), std::vector<std::string>{"0"});
}

TEST_F(XmltvStoreTest, ValuesOfAnyLengthAndEveryByteAreStoredAsTheyCame) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    text::XmltvChannel channel("a", 0);
    text::XmltvItem item;
    item.title = everyByte;
    item.anons = std::string(40000, 'x'); // longer than a text value may be: sent as a blob
    text::AppendItem(channel, kMonday, 6 * 60, item);
    item.anons = everyByte;
    text::AppendItem(channel, kMonday, 7 * 60, item);
    ImportXmltv(*tx, {channel});
    EXPECT_EQ(Column("select octet_length(ANONS) from P order by ID"), (std::vector<std::string>{"40000", "255"}));
    const auto rows = store::Query(*tx, "select TEXT, ANONS from P order by ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].AsBytes(), everyByte);
    EXPECT_EQ(rows[1][1].AsBytes(), everyByte);
}
