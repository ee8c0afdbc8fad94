// The sample catalogue: the same options give the same bytes, and the data has the shapes the client's tools work
// on (kinds, quoted titles, age ratings, repeats, every variant, the guide, text and an attached file).
#include "platform/w1251_literal.h"
#include "service/sample_data.h"
#include "store/imported_programmes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orlamo::service {
namespace {

// Everything the service serves from a catalogue, as one byte string.
std::string Served(const SampleCatalogue& c) {
    std::string out = LoginScript(c, {}, 0);
    for (const SampleProgramme& p : c.programmes)
        out += p.types == "TAB" ? ItemScript(p) : p.content;
    return out;
}

SampleOptions Options(int channels, int days, int items, std::uint64_t seed) {
    SampleOptions o;
    o.channels = channels;
    o.days = days;
    o.items = items;
    o.seed = seed;
    o.startDate = {2024, 12, 30}; // the week runs over the new year
    return o;
}

TEST(SampleData, SameOptionsSameBytes) {
    const std::string a = Served(GenerateCatalogue(Options(6, 7, 24, 42)));
    EXPECT_EQ(a, Served(GenerateCatalogue(Options(6, 7, 24, 42))));
    EXPECT_NE(a, Served(GenerateCatalogue(Options(6, 7, 24, 43))));
}

TEST(SampleData, CatalogueShape) {
    const SampleOptions o = Options(5, 7, 30, 3);
    const SampleCatalogue c = GenerateCatalogue(o);
    const std::int64_t first = orlamo::platform::DaysFromCivil(o.startDate);

    std::map<std::string, int> types;
    std::set<char> variants;
    int guides = 0;
    std::int64_t previousKey = 0;
    std::size_t items = 0, rated = 0, quoted = 0, repeats = 0;
    std::map<std::string, int> kinds;
    for (const SampleProgramme& p : c.programmes) {
        EXPECT_GT(p.dateKey, previousKey) << "keys unique and ascending";
        previousKey = p.dateKey;
        EXPECT_EQ(c.Find(p.dateKey), &p);
        ++types[p.types];
        variants.insert(p.variant);
        guides += p.kategory == "Гиды"_w1251;
        EXPECT_LE(p.chenelId.size(), 100u);
        EXPECT_LE(p.subVariant.size(), 10u);
        EXPECT_FALSE(p.kategory.empty()) << "day gluing compares KATEGORY, which must not be null";
        EXPECT_EQ(p.fileName.empty(), p.types != "FIL");
        if (p.types != "TAB") {
            EXPECT_TRUE(p.items.empty());
            EXPECT_FALSE(p.content.empty());
            continue;
        }
        EXPECT_EQ(p.items.size(), static_cast<std::size_t>(o.days * o.items));
        std::map<std::pair<std::int64_t, std::string>, int> seen; // (day, full title)
        for (const SampleItem& item : p.items) {
            const std::int64_t day = orlamo::platform::DaysFromCivil(item.day);
            EXPECT_GE(day, first);
            EXPECT_LT(day, first + o.days);
            EXPECT_LE(item.efirTime.size(), 5u);
            ++items;
            rated += item.text.find("+)") != std::string::npos || item.text.find("+]") != std::string::npos;
            quoted += item.text.find('"') != std::string::npos;
            if (item.text.size() > 4 && item.text[1] == '/') ++kinds[item.text.substr(0, 3)];
            if (++seen[{day, item.text}] == 2 && item.text[1] == '/') ++repeats;
        }
    }
    EXPECT_EQ(types["TAB"], o.channels);
    EXPECT_EQ(types["TXT"], 3);
    EXPECT_EQ(types["FIL"], 1);
    EXPECT_EQ(variants, (std::set<char>{'A', 'P', 'R', 'S'}));
    EXPECT_EQ(guides, 1);
    // Х/ф, Т/с, М/ф, Д/ф all occur; most items are rated or quoted; films and series are repeated within a day.
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_GT(rated * 2, items);
    EXPECT_GT(quoted * 2, items);
    EXPECT_GT(repeats, 10u);

    const SampleProgramme& file = c.programmes.back();
    ASSERT_EQ(file.types, "FIL");
    EXPECT_EQ(file.content.substr(0, 2), "BM");
    EXPECT_NE(file.content.find('\0'), std::string::npos);
}

// The service takes first days on air from 1971 to 2100 only.
TEST(SampleData, StartDatesOutsideTheServedYearsAreRefused) {
    CivilDate d{2024, 3, 4};
    EXPECT_TRUE(ParseStartDate("01.01.1971", d));
    EXPECT_EQ(d, (CivilDate{1971, 1, 1}));
    for (const char* text : {"31.12.1970", "01.01.2101", "29.02.2023", "4.03.2024"})
        EXPECT_FALSE(ParseStartDate(text, d)) << text;
    EXPECT_EQ(d, (CivilDate{1971, 1, 1}));
}

// Programmes imported from XMLTV files take keys below store::kImportedKeyLimit: the stand-in, like the service,
// never gives one there, even for the earliest start date it takes.
TEST(SampleData, KeysStayAboveThoseOfImportedProgrammes) {
    CivilDate earliest;
    ASSERT_TRUE(ParseStartDate("01.01.1971", earliest));
    SampleOptions o = Options(3, 7, 4, 1);
    o.startDate = earliest;
    for (const SampleProgramme& p : GenerateCatalogue(o).programmes)
        EXPECT_GE(p.dateKey, store::kImportedKeyLimit);
}

} // namespace
} // namespace orlamo::service
