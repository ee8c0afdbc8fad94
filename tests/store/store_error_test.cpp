// What the user reads for a store failure: the user's words for what a user can cause or meet, the engine's text
// below them, everything in Windows-1251 (file names included).
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/validation.h"
#include "store_fixture.h"

#include <cerrno>
#include <filesystem>
#include <ibase.h>

using namespace orlamo;
using namespace orlamo::store;
using namespace orlamo::store::testing;

namespace {

// compare() clamps the count to the length of the text, so a text shorter than the lead is simply
// unequal and nothing throws. An empty lead would match every text, so callers must handle that
// case themselves.
bool StartsWith(const std::string& text, std::string_view lead) {
    return text.compare(0, lead.size(), lead) == 0;
}

} // namespace

// The errors are built by hand from engine codes and errno values, so no store is needed and
// failures such as a full disk can be tried.
TEST(StoreErrorText, EachFailureAUserMeetsHasItsOwnWordsAndKeepsTheEngineText) {
    struct Case {
        std::vector<std::int64_t> codes;
        std::vector<int> systemErrors;
        std::string_view lead; // empty: shown as the engine says it
    };
    // Two rows carry the same pair, isc_io_error and isc_io_open_err, and differ only in errno:
    // ENOENT must give the words for a missing file, EACCES those for denied access. The codes
    // alone could not tell them apart.
    const Case cases[] = {
        {{isc_arith_except, isc_string_truncation}, {}, "Значение длиннее"_w1251},
        {{isc_lock_conflict}, {}, "Эти данные сейчас изменяет"_w1251},
        {{isc_deadlock, isc_update_conflict}, {}, "Эти данные сейчас изменяет"_w1251},
        {{isc_lock_timeout}, {}, "Эти данные сейчас изменяет"_w1251},
        {{isc_io_error, isc_io_write_err}, {ENOSPC}, "На диске не хватает места"_w1251},
        {{isc_io_error, isc_io_open_err}, {ENOENT}, "Файл базы данных не найден"_w1251},
        {{isc_io_error, isc_io_open_err}, {EACCES}, "Нет доступа к файлу базы данных"_w1251},
        {{isc_db_corrupt}, {}, "База данных повреждена"_w1251},
        {{isc_bad_db_format}, {}, "База данных повреждена"_w1251},
        {{isc_unique_key_violation}, {}, ""},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        const StoreError e("engine: the reason", c.codes, c.systemErrors);
        const std::string shown = ExplainForUser(e);
        if (c.lead.empty()) {
            // Equality, not a search: a failure without words of its own gets no lead and no added
            // line break.
            EXPECT_EQ(shown, e.what());
        } else {
            EXPECT_TRUE(StartsWith(shown, c.lead)) << cp1251::ToUtf8(shown);
            EXPECT_TRUE(shown.ends_with("\r\nengine: the reason")) << cp1251::ToUtf8(shown);
        }
    }
    // The code given here, isc_db_corrupt, earns a lead in the table above. Equality therefore
    // shows that an explained error keeps its text even when its code has words of its own.
    const StoreError told = StoreError::Explained("Уже сказано."_w1251.data(), {isc_db_corrupt});
    EXPECT_EQ(ExplainForUser(told), "Уже сказано."_w1251) << "an explained error is not explained twice";
}

// A batch command reads words of its own where the window's would mislead it: nobody restarts it, and it does not
// connect again by itself.
TEST(StoreErrorText, ABatchCommandIsToldToRunAgainNotToWaitOrRestart) {
    struct Case {
        std::vector<std::int64_t> codes;
        std::vector<int> systemErrors;
        std::string_view deskLead;
        std::string_view batchLead;
    };
    // In each row both readers get the same lead, so the leads do not tell the two texts apart;
    // the search for misleading phrases below covers what may follow the lead.
    const Case cases[] = {
        {{isc_network_error}, {}, "Нет связи с сервером базы данных"_w1251, "Нет связи с сервером базы данных"_w1251},
        {{isc_io_error, isc_io_open_err},
         {ENOENT},
         "Файл базы данных не найден"_w1251,
         "Файл базы данных не найден"_w1251},
        {{isc_lock_conflict}, {}, "Эти данные сейчас изменяет"_w1251, "Эти данные сейчас изменяет"_w1251},
    };
    for (const Case& c : cases) {
        const StoreError e("engine: the reason", c.codes, c.systemErrors);
        const std::string desk = ExplainForUser(e), batch = ExplainForUser(e, StoreReader::BatchCommand);
        EXPECT_TRUE(StartsWith(desk, c.deskLead)) << cp1251::ToUtf8(desk);
        EXPECT_TRUE(StartsWith(batch, c.batchLead)) << cp1251::ToUtf8(batch);
        EXPECT_TRUE(batch.ends_with("\r\nengine: the reason")) << cp1251::ToUtf8(batch);
        // Both sides are Windows-1251 bytes, so a plain byte search works. Only the batch text is
        // searched: the desk's may contain these phrases.
        for (const std::string_view misleading : {"снова сама"_w1251, "перезапустите программу"_w1251})
            EXPECT_EQ(batch.find(misleading), std::string::npos) << cp1251::ToUtf8(batch);
    }
}

// Here the error comes from a real engine, which ties the hand-built codes above to what a failing
// insert really reports.
TEST_F(StoreTest, TooLongAValueIsTheUsersWordsOverTheEnginesTruncation) {
    try {
        Exec(*tx, "INSERT INTO REPL (NAME) VALUES (?)", {std::string(21, 'x')});
        FAIL() << "a name longer than its column was stored";
    } catch (const StoreError& e) {
        const std::string shown = ExplainForUser(e);
        EXPECT_TRUE(StartsWith(shown, "Значение длиннее, чем допускает поле базы данных"_w1251)) << shown;
        EXPECT_NE(shown.find("string right truncation"), std::string::npos) << shown;
    }
}

TEST(StoreErrorText, AStoreInAFolderWithACyrillicNameIsCreatedOpenedAndValidated) {
    orlamo::testing::TempDir dir;
    // The literal is Windows-1251 while the path is built from UTF-8: the eight letters become
    // sixteen bytes.
    const std::filesystem::path folder = dir / std::string(cp1251::ToUtf8("Редакция"_w1251));
    std::filesystem::create_directory(folder);
    const std::string location = (folder / kStoreFileName).string();
    {
        // The block closes the transaction and then the database before the file is validated and
        // opened again. The commit is needed for the later transaction to see the row.
        Database db = OpenOrCreateStore(location, kDefaultStorePassword);
        Transaction tx(db);
        tx.Start();
        Exec(tx, "INSERT INTO REPL (NAME) VALUES ('kept')");
        tx.Commit();
    }
    EXPECT_TRUE(std::filesystem::exists(location));
    EXPECT_TRUE(ValidateStoreFile(location, kStoreUser, kDefaultStorePassword).Clean());
    // The same call now meets an existing file. Counting the one row shows that it opened that
    // store and did not make a new one.
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    EXPECT_EQ(Query(tx, "SELECT COUNT(*) FROM REPL")[0][0].AsInt(), 1);
}

TEST(StoreErrorText, TheEnginesFileNamesArriveInWindows1251) {
    orlamo::testing::TempDir dir;
    const std::filesystem::path folder = dir / std::string(cp1251::ToUtf8("Склейка"_w1251));
    // The folder is never created, so attaching must fail on the path itself.
    const std::string missing = (folder / "ORB.gdb").string();
    try {
        Database::Attach(missing, kStoreUser, kDefaultStorePassword);
        FAIL() << "attached to nothing";
    } catch (const StoreError& e) {
        const std::string what = e.what();
        // The Cyrillic folder name makes this pair of checks possible: its seven letters are seven
        // bytes in Windows-1251 and fourteen in UTF-8. With a plain ASCII path both forms would be
        // equal, and the two expectations would contradict each other.
        EXPECT_NE(what.find(cp1251::FromUtf8(missing)), std::string::npos) << cp1251::ToUtf8(what);
        EXPECT_EQ(what.find(missing), std::string::npos) << "the name is not left in UTF-8";
        EXPECT_TRUE(StartsWith(ExplainForUser(e), "Файл базы данных не найден"_w1251)) << cp1251::ToUtf8(what);
    }
}
