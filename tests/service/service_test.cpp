// The service's answers as the client reads them: requests built by the client's own request builder, answers
// classified by the client's own reply reader, and every script run into a real store the way synchronisation
// runs it.
#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/w1251_literal.h"
#include "service/default_rules.h"
#include "service/service.h"
#include "store/schema.h"
#include "store/script_runner.h"
#include "support/test_support.h"
#include "text/abbreviation.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace orlamo::service {
namespace {

using orlamo::testing::TempDir;

// One fixed time for all requests unless a test passes another, so the bytes sent are the same on
// every run.
constexpr std::int64_t kTime = 1709539237; // T = 37

// SmallConfig sets no accounts, so both credentials must match accounts that a default
// ServiceConfig already has. The second has a time shift of 2, which the store tests look for.
const std::string kDemo = net::CredentialString(1234, "tvdemo");
const std::string kShifted = net::CredentialString(500, "televizor");

// As the tests use it, result is 1 for an accepted request, 2 for one that also brings the
// new-version notice, 3 for a refusal with a message and -2 for an HTTP failure.
struct Answer {
    int result = 0;
    std::string reply;
    std::string message;
};

// One exchange without sockets: the client's request bytes in, the client's reading of the response out.
Answer Ask(const Service& service, std::string_view kind, std::string_view credential, std::string_view dkey,
           std::int64_t time = kTime) {
    net::RequestFields fields;
    fields.host = "127.0.0.1:8080";
    fields.request = kind;
    fields.prog = "20";
    fields.login = credential;
    fields.dkey = dkey;
    // Respond takes the raw request text and returns the raw response, so parsing, login check and
    // reply framing are all covered without a connection.
    const net::ClassifiedReply c = net::ClassifyReply(service.Respond(net::BuildRequestText(fields, time)));
    // A missing message becomes an empty string, which lets tables of cases compare it directly.
    return {c.result, c.reply, c.message ? c.message->text : std::string()};
}

// With three days of twelve items each table schedule has 36 items. The seed is fixed, so the
// catalogue is the same on every call, and the store tests read days and items from here again to
// work out the expected row count.
SampleOptions SmallSample() {
    SampleOptions o;
    o.channels = 4;
    o.days = 3;
    o.items = 12;
    o.seed = 7;
    o.startDate = {2024, 3, 4};
    return o;
}

// Only the catalogue is set; everything else, including the absence of a new version, is the
// default.
ServiceConfig SmallConfig() {
    ServiceConfig c;
    c.catalogue = GenerateCatalogue(SmallSample());
    return c;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Gives the dkey form a client sends: 17 and 25 become "17,25", without a trailing comma, and an
// empty list becomes an empty string.
std::string JoinKeys(const std::vector<std::int64_t>& keys) {
    std::string out;
    for (std::int64_t k : keys)
        out += (out.empty() ? "" : ",") + std::to_string(k);
    return out;
}

// What synchronisation does with a login payload before it runs it: the "-- state:" line goes.
std::string WithoutStateLine(std::string reply) {
    // Removes the line together with its line end, hence the 2. If no line end follows, everything
    // from the marker on goes; a reply without the marker comes back unchanged.
    const std::size_t at = reply.rfind("-- state:");
    if (at != std::string::npos) {
        const std::size_t end = reply.find("\r\n", at);
        reply.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    return reply;
}

TEST(ServiceAnswers, LoginAnnouncesExactlyTheProgrammesTheClientLacks) {
    const Service service(SmallConfig());
    // A reference into the service's own configuration, so the keys compared are those it really
    // serves.
    const auto& programmes = service.Config().catalogue.programmes;
    std::vector<std::int64_t> all, everySecond;
    for (std::size_t i = 0; i < programmes.size(); ++i) {
        all.push_back(programmes[i].dateKey);
        // Takes indexes 0, 2, 4 and so on. With eight programmes that is four held and four still
        // to be announced.
        if (i % 2 == 0) everySecond.push_back(programmes[i].dateKey);
    }
    const std::string wrongLogin(kWrongLoginMessage);
    // The refused cases expect one message for a wrong password, an unknown login and no
    // credential alike. Keys the service never gave must be ignored: they neither fail the login
    // nor reduce what is announced.
    struct Case {
        const char* name;
        std::string credential;
        std::string dkey;
        int result;
        std::size_t inserts; // INSERT INTO PROGRAM statements in the payload
        std::string message;
    } cases[] = {
        {"empty store", kDemo, "", 1, programmes.size(), ""},
        {"every programme held", kDemo, JoinKeys(all), 1, 0, ""},
        {"half held", kDemo, JoinKeys(everySecond), 1, programmes.size() - everySecond.size(), ""},
        {"keys the service never gave", kDemo, "20,300,1000", 1, programmes.size(), ""},
        {"second account", kShifted, "", 1, programmes.size(), ""},
        {"wrong password", net::CredentialString(1234, "demx"), "", 3, 0, wrongLogin},
        {"unknown login", net::CredentialString(4321, "tvdemo"), "", 3, 0, wrongLogin},
        {"no credential", "", "", 3, 0, wrongLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = Ask(service, "login", c.credential, c.dkey);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.message, c.message);
        EXPECT_EQ(Count(a.reply, "INSERT INTO PROGRAM"), c.inserts);
        if (c.result == 1) {
            EXPECT_EQ(a.reply.rfind("-- state:", 0), 0u) << "the state line comes first";
        }
        // When nothing is new the state line is the whole payload, so nothing may remain once it
        // is removed.
        if (c.result == 1 && c.inserts == 0) {
            EXPECT_TRUE(WithoutStateLine(a.reply).empty());
        }
    }

    // The id depends on the time: the same credential decoded with another request time is someone else.
    for (std::int64_t time : {0LL, 99LL, 1709539200LL, 4102444799LL})
        EXPECT_EQ(Ask(service, "login", kDemo, "", time).result, 1) << time;
}

TEST(ServiceAnswers, ProgrammesNewVersionAndUnknownRequests) {
    ServiceConfig config = SmallConfig();
    // 607 bytes with sections of 300 give two full sections and a last one of 7.
    std::string file(607, '\0');
    // Each byte is the low eight bits of i * 7, a pattern that repeats every 256 bytes. Since 300
    // is no multiple of 256, the two full sections differ, and sending one in place of the other
    // would show.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 7);
    config.newVersion = NewVersion{file, true, 300};
    // The configuration is moved into the service, so from here on it is read through Config().
    const Service service(std::move(config));
    const SampleCatalogue& catalogue = service.Config().catalogue;

    // Text and attached-file programmes come back byte for byte (the file holds zero bytes).
    for (const SampleProgramme& p : catalogue.programmes) {
        // Table programmes are answered with a script rather than their content;
        // SynchronisationFillsTheStore checks those by running it.
        if (p.types == "TAB") continue;
        SCOPED_TRACE(p.types + " " + std::to_string(p.dateKey));
        const Answer a = Ask(service, "getprogram", kDemo, std::to_string(p.dateKey));
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.reply, p.content);
    }
    // An unknown key, an empty one, letters, a negative number and one too large for 64 bits must
    // all lead to the same refusal.
    for (const char* key : {"1", "", "abc", "-5", "99999999999999999999999"}) {
        const Answer a = Ask(service, "getprogram", kDemo, key);
        EXPECT_EQ(a.result, 3) << key;
        EXPECT_EQ(a.message, kUnknownProgrammeMessage) << key;
    }

    // The login carries the notice; the sections are fetched as the update download fetches them.
    const Answer login = Ask(service, "login", kDemo, "");
    EXPECT_EQ(login.result, 2);
    EXPECT_NE(login.message.find(net::kNewVersionNotice), std::string::npos);
    std::string downloaded;
    std::vector<std::size_t> sections;
    // The offset asked for is the number of bytes already held: 0, 300, 600, then 607, where an
    // empty reply with result 1 marks the end. The bound of 30 keeps the loop finite should that
    // empty reply never come.
    for (int k = 1; k <= 30; ++k) {
        const Answer a = Ask(service, "newversion", kDemo, std::to_string(downloaded.size()));
        ASSERT_EQ(a.result, 1);
        if (a.reply.empty()) break;
        sections.push_back(a.reply.size());
        downloaded += a.reply;
    }
    EXPECT_EQ(sections, (std::vector<std::size_t>{300, 300, 7}));
    EXPECT_EQ(downloaded, file);
    // An offset that is not a number is refused, unlike one at the end of the file, which is
    // answered with an empty section.
    EXPECT_EQ(Ask(service, "newversion", kDemo, "x").result, 3);

    // Without a new version the login gives 1 instead of 2, and asking for a section is refused
    // even at offset 0.
    const Service without(SmallConfig());
    EXPECT_EQ(Ask(without, "login", kDemo, "").result, 1) << "no notice without a new version";
    const Answer none = Ask(without, "newversion", kDemo, "0");
    EXPECT_EQ(none.result, 3);
    EXPECT_EQ(none.message, kNoNewVersionMessage);

    // A kind the service does not know is an HTTP failure for the client.
    EXPECT_EQ(Ask(without, "logout", kDemo, "").result, -2);
}

// Each test gets its own fixture object and with it a fresh store in its own directory, with a
// transaction started and a script runner working in it.
class ServiceIntoStore : public ::testing::Test {
protected:
    void SetUp() override {
        db = store::OpenOrCreateStore((dir / store::kStoreFileName).string(), store::kDefaultStorePassword);
        // The transaction can be made only once the database is open, and the runner only once
        // there is a transaction. That is why both are optional and filled in this order.
        tx.emplace(db);
        tx->Start();
        runner.emplace(db, *tx);
    }
    // For queries that yield one number. at(0) throws when there is no row, so a wrong query fails
    // the test instead of reading past the end.
    std::int64_t Scalar(std::string_view sql, const store::Params& params = {}) {
        return store::Query(*tx, sql, params).at(0)[0].AsInt();
    }

    // Members are destroyed in reverse order: runner, transaction, database and last the
    // directory, so the store's file is no longer in use when its directory goes. Keep this order.
    TempDir dir;
    store::Database db;
    std::optional<store::Transaction> tx;
    std::optional<store::ScriptRunner> runner;
};

TEST_F(ServiceIntoStore, SynchronisationFillsTheStore) {
    const Service service(SmallConfig());
    const SampleCatalogue& catalogue = service.Config().catalogue;
    const SampleOptions options = SmallSample();

    const Answer login = Ask(service, "login", kShifted, "");
    ASSERT_EQ(login.result, 1);
    // The state line is taken out first, as synchronisation does, so the runner gets only the
    // statements.
    runner->Run(WithoutStateLine(login.reply));
    // Commit ends the transaction, so a new one has to be started before the queries below.
    tx->Commit();
    tx->Start();
    // A login fills in the programmes without their content, and a null STATUS marks those still
    // to be fetched. The loop further down picks its work by the same condition.
    EXPECT_EQ(Scalar("select count(*) from PROGRAM where STATUS is null"),
              static_cast<std::int64_t>(catalogue.programmes.size()));
    EXPECT_EQ(Scalar("select count(*) from PROGRAM where SHIFTTIME <> 2"), 0) << "the subscriber's shift";
    EXPECT_EQ(Scalar("select count(*) from PROGRAM where KATEGORY = ?", {"Гиды"_w1251}), 1);
    EXPECT_EQ(Scalar("select count(distinct VARIANT) from PROGRAM where VARIANT in ('R', 'S', 'P', 'A')"), 4);
    EXPECT_EQ(Scalar("select count(*) from PROGRAM where TYPES = 'FIL' and FILENAME is not null"), 1);
    EXPECT_EQ(Scalar("select count(*) from PROGRAM where TYPES = 'TXT'"), 3);

    // The next login, with the keys the store now holds, announces nothing.
    std::vector<std::int64_t> keys;
    // The keys are read back from the store rather than taken from the catalogue, so this also
    // shows that they were stored unchanged.
    for (const store::Row& r : store::Query(*tx, "select DATEKEY from PROGRAM order by DATEKEY"))
        keys.push_back(r[0].AsInt());
    EXPECT_TRUE(WithoutStateLine(Ask(service, "login", kShifted, JoinKeys(keys)).reply).empty());

    // Every programme's content, as synchronisation stores it.
    for (const store::Row& r : store::Query(*tx, "select DATEKEY, TYPES from PROGRAM where STATUS is null")) {
        // The rows were fetched as a whole before the loop, so changing STATUS inside it does not
        // disturb the selection.
        const std::int64_t key = r[0].AsInt();
        const Answer a = Ask(service, "getprogram", kDemo, std::to_string(key));
        ASSERT_EQ(a.result, 1);
        store::Exec(*tx, "update PROGRAM set STATUS = 'x' where DATEKEY = " + std::to_string(key));
        if (r[1].AsBytes() == "TAB") {
            // Old items go before the script adds new ones; otherwise a programme fetched again
            // would hold its items twice.
            store::Exec(*tx, "delete from P where DATEKEY = " + std::to_string(key));
            runner->Run(a.reply);
        } else {
            // The content is passed as a parameter, not written into the statement, because it may
            // hold quotes and zero bytes.
            store::Exec(*tx, "update PROGRAM set TEXT = ? where DATEKEY = ?", {a.reply, key});
        }
        // Saves each programme on its own and keeps the transaction open, so no new Start is
        // needed, unlike after Commit.
        tx->CommitRetaining();
    }
    // Counts titles with an apostrophe, which has to be escaped inside an SQL string. If the
    // sample held none, the comparisons below would pass without having tried that case.
    std::size_t apostrophes = 0;
    for (const SampleProgramme& p : catalogue.programmes) {
        SCOPED_TRACE(p.dateKey);
        if (p.types != "TAB") {
            EXPECT_EQ(store::Query(*tx, "select TEXT from PROGRAM where DATEKEY = ?", {p.dateKey}).at(0)[0].AsBytes(),
                      p.content);
            continue;
        }
        // Every item arrives whole, in order, its Windows-1251 bytes and quotes unchanged.
        const auto rows = store::Query(
            *tx, "select DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS from P where DATEKEY = ? order by ID",
            {p.dateKey});
        // 3 days of 12 items make 36 rows. Stopping here on a mismatch also keeps the index into
        // p.items within range, and ordering by ID makes row i the i-th item of the script.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(options.days * options.items));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SampleItem& item = p.items[i];
            EXPECT_EQ(rows[i][0].AsDate(), (store::Date{item.day.y, item.day.m, item.day.d}));
            EXPECT_EQ(rows[i][1].AsBytes(), item.efirTime);
            EXPECT_EQ(rows[i][2].AsBytes(), item.text);
            EXPECT_EQ(rows[i][3].AsBytes(), "");
            EXPECT_EQ(rows[i][4].AsBytes(), "");
            EXPECT_EQ(rows[i][5].AsBytes(), item.anons);
            apostrophes += item.text.find('\'') != std::string::npos;
        }
    }
    EXPECT_GT(apostrophes, 0u) << "a title with an apostrophe went through the scripts";
}

TEST_F(ServiceIntoStore, SokrReplacesTheRulesByTheStandardSet) {
    // Two rules of the user's own, with priorities the standard set uses as well. They show that
    // the script replaces the table's contents rather than adding to them.
    store::Exec(*tx, "insert into SOKR (PRIOR, FIND_TYPE) values (1, 'mine')");
    store::Exec(*tx, "insert into SOKR (PRIOR, FIND_TYPE) values (2, 'also mine')");
    const Service service(SmallConfig());
    const Answer a = Ask(service, "sokr", kDemo, "");
    ASSERT_EQ(a.result, 1);
    runner->Run(a.reply);

    std::size_t count = 0;
    // The length comes back through count, which must be read only after this call.
    const DefaultRule* rules = DefaultRules(count);
    const auto rows =
        store::Query(*tx, "select PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE from SOKR order by PRIOR");
    // The loop below indexes both lists by the same i, so their sizes must agree first.
    ASSERT_EQ(rows.size(), count);
    // Guards against an almost empty rule set, for which the row-by-row comparison would still
    // succeed.
    EXPECT_GE(count, 30u);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rules[i].findType);
        // Priorities start at 1 and follow the order of the built-in list, so the rule at index 0
        // is stored with PRIOR 1.
        EXPECT_EQ(rows[i][0].AsInt(), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows[i][1].AsBytes(), rules[i].findType);
        // A rule without a type may be stored as null or as an empty string; both count as equal
        // here.
        EXPECT_EQ(rows[i][2].IsNull() ? std::string() : rows[i][2].AsBytes(), rules[i].spType);
        EXPECT_EQ(rows[i][3].AsBytes(), std::string(1, rules[i].zone));
        EXPECT_EQ(rows[i][4].AsBytes(), std::string(1, rules[i].action));
    }
    // The pattern matches "mine" and "also mine", so neither of the rows added at the start may be
    // left.
    EXPECT_EQ(Scalar("select count(*) from SOKR where FIND_TYPE like '%mine'"), 0);
}

// Turns the built-in rules into the form the abbreviation code takes, without going through a
// store. The order is kept, since it is the order of priority. The type comes first here and the
// search text second, and the zone changes from a digit character to its number: '2' becomes 2.
std::vector<text::AbbrevRule> CachedDefaultRules() {
    std::size_t count = 0;
    const DefaultRule* rules = DefaultRules(count);
    std::vector<text::AbbrevRule> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({std::string(rules[i].spType), std::string(rules[i].findType), std::string(1, rules[i].action),
                       rules[i].zone - '0'});
    return out;
}

// Row 0 is left free and titles start at row 1, so title i is found in row i + 1. One more row
// stays empty after the last title: eleven titles make a table of 13 rows.
text::EditorTable TableOf(const std::vector<std::string>& titles) {
    text::EditorTable table = text::EditorTable::Empty();
    table.SetRowCount(static_cast<int>(titles.size()) + 2);
    for (std::size_t i = 0; i < titles.size(); ++i)
        table.Cell(static_cast<int>(i) + 1, text::kColFullTitle) = titles[i];
    return table;
}

TEST(DefaultRules, GiveTheCommonBroadcastKinds) {
    // For title, nullopt leaves the column unchecked, while an empty string demands that it be
    // empty, as for an advertisement, whose whole text becomes the type.
    struct Case {
        std::string_view fullTitle;
        std::string_view type;
        std::optional<std::string_view> title; // not checked when missing
    } cases[] = {
        {"Х/ф \"СЛУЖЕБНЫЙ РОМАН\" (12+)"_w1251, "Х/ф"_w1251, std::nullopt},
        {"Т/с \"ЛЕСНИК\" \"Серия 5\" (16+)"_w1251, "Т/с"_w1251, std::nullopt},
        {"Мультфильм \"Ну, погоди!\" (0+)"_w1251, "М/ф"_w1251, std::nullopt},
        {"Документальный фильм \"Тайны океана\""_w1251, "Д/ф"_w1251, std::nullopt},
        {"Художественный фильм \"Летят журавли\""_w1251, "Х/ф"_w1251, std::nullopt},
        {"Ток-шоу \"Пусть говорят\" (16+)"_w1251, "Ток-шоу"_w1251, std::nullopt},
        {"Информационная программа \"Время\""_w1251, "Информ. программа"_w1251, "Время."_w1251},
        {"Реклама"_w1251, "Реклама."_w1251, ""}, // no title
        {"Т/с \"Улицы разбитых фонарей\": \"Чужие деньги\" (16+)"_w1251, "Т/с"_w1251, "\"Чужие деньги\". (16+)."_w1251},
        {"Новости"_w1251, "", "Новости."_w1251}, // no type
        {"Футбол. Чемпионат России. \"Спартак\" - \"Зенит\". Прямая трансляция"_w1251, "Футбол"_w1251,
         "Спартак. Зенит."_w1251},
    };
    std::vector<std::string> titles;
    for (const Case& c : cases)
        titles.emplace_back(c.fullTitle);
    text::EditorTable table = TableOf(titles);
    const auto rules = CachedDefaultRules();
    // Fills the type and title columns in place for the whole table in one call, so a rule that
    // spoiled a neighbouring row would show up as well.
    text::BuildAbbreviatedVariant(table, rules);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fullTitle);
        EXPECT_EQ(table.Cell(static_cast<int>(i) + 1, text::kColType), cases[i].type);
        if (cases[i].title) {
            EXPECT_EQ(table.Cell(static_cast<int>(i) + 1, text::kColTitle), *cases[i].title);
        }
    }
}

TEST(DefaultRules, TypeEveryKindTheSampleDataUses) {
    SampleOptions o = SmallSample();
    // 8 channels, 7 days and 30 items give 1680 titles, enough for every kind to turn up. The seed
    // stays that of SmallSample, so the titles do not vary between runs.
    o.channels = 8;
    o.days = 7;
    o.items = 30;
    const SampleCatalogue catalogue = GenerateCatalogue(o);
    // Programmes without items, the texts and the attached file, add nothing here.
    std::vector<std::string> titles;
    for (const SampleProgramme& p : catalogue.programmes)
        for (const SampleItem& item : p.items)
            titles.push_back(item.text);
    text::EditorTable table = TableOf(titles);
    const auto rules = CachedDefaultRules();
    text::BuildAbbreviatedVariant(table, rules);
    std::map<std::string, int> typed;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // In Windows-1251 each Cyrillic letter is one byte, so the kind and its space take exactly
        // four.
        const std::string kind = titles[i].substr(0, 4); // "Х/ф ", "Т/с ", "М/ф ", "Д/ф "
        // A title shorter than four bytes gives a shorter string, so the size is tested before the
        // characters are looked at. Titles of any other form are skipped, as no type is expected
        // for them here.
        if (kind.size() == 4 && kind[1] == '/' && kind[3] == ' ') {
            // The expected type is the first three bytes, the kind without its space.
            EXPECT_EQ(table.Cell(static_cast<int>(i) + 1, text::kColType), kind.substr(0, 3)) << titles[i];
            // Counts only titles that were really checked, so the final comparison fails if a kind
            // never came up and its rule went untested.
            ++typed[kind];
        }
    }
    EXPECT_EQ(typed.size(), 4u) << "all four kinds occur in a week of eight channels";
}

} // namespace
} // namespace orlamo::service
