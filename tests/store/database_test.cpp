// The Firebird layer: parameters and typed result values, the transaction's life, and engine errors.
#include "platform/w1251_literal.h"
#include "store_fixture.h"

#include <ibase.h>

namespace orlamo::store::testing {
namespace {

using orlamo::testing::TempDir;

// Gives the bytes from `from` to 0xFF in order: 256 of them from 0x00, 255 from 0x01. The counter
// is an int because an unsigned char would wrap to 0 after 0xFF and the loop would never end.
std::string AllBytes(int from) {
    std::string s;
    for (int c = from; c <= 0xFF; ++c)
        s += static_cast<char>(c);
    return s;
}

TEST_F(StoreTest, ParametersRoundTripEveryByteAndEveryKind) {
    // 256 + 100,000 bytes is more than the 65,535 one blob segment can hold, so the value has to
    // be split on writing and joined again on reading.
    const std::string blob = AllBytes(0x00) + std::string(100000, '\x98'); // several segments
    const std::string varchar = AllBytes(0x01);                            // 255 bytes, VARCHAR(255)
    Exec(*tx,
         "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT, FILENAME, NUM, STATUS, SHIFTTIME) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {2147483647, Date{2024, 2, 29}, "Первый канал"_w1251, "R", blob, varchar, -32768, Value(), 0});
    // Leaves out FILENAME, NUM, STATUS and SHIFTTIME, so the checks below can tell a column never
    // given (null) from one given an empty text.
    Exec(*tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT) VALUES (?, ?, ?, ?, ?)",
         {-1, "05.01.2024", "", "A", ""});

    // Descending order puts key 2147483647 in rows[0] and key -1 in rows[1].
    const auto rows = Query(*tx, "SELECT * FROM PROGRAM ORDER BY DATEKEY DESC");
    ASSERT_EQ(rows.size(), 2u);
    const Row& r = rows[0];
    EXPECT_EQ(r["DATEKEY"], Value(2147483647));
    // The lower-case name is deliberate: looking up a column must not depend on case.
    EXPECT_EQ(r["dateprog"].AsDate(), (Date{2024, 2, 29}));
    EXPECT_EQ(r["CHENELID"].AsBytes(), "Первый канал"_w1251);
    EXPECT_EQ(r["TEXT"].AsBytes(), blob);
    EXPECT_EQ(r["FILENAME"].AsBytes(), varchar);
    EXPECT_EQ(r["NUM"].AsInt(), -32768);
    EXPECT_TRUE(r["STATUS"].IsNull());
    // Positions count from 0 in the table's column order, not the INSERT's: SHIFTTIME is the ninth
    // value given above but the tenth column here.
    EXPECT_EQ(r[9], Value(0)); // SHIFTTIME by position
    EXPECT_EQ(r.Names()[0], "DATEKEY");

    const Row& s = rows[1];
    EXPECT_EQ(s["DATEPROG"].AsDate(), (Date{2024, 1, 5})) << "text converts to a date as a literal would";
    EXPECT_EQ(s["CHENELID"].AsBytes(), "");
    EXPECT_EQ(s["TEXT"].AsBytes(), "") << "an empty blob is not null";
    EXPECT_TRUE(s["FILENAME"].IsNull());
}

// One prepared statement run for many rows keeps its input layout while the values fit it: every row must still
// store exactly its own values, whatever ran before it (a longer text, a null, a text long enough to be a blob).
TEST_F(StoreTest, OnePreparedStatementStoresEachRowsOwnValuesWhateverRanBefore) {
    Exec(*tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (1, '01.01.2024', 'c', 'R')");
    // The order is part of the test: lengths grow and then drop, so a short value follows a long
    // one and leftover bytes or a stale length would show. 31, 32 and 33 step across a power of
    // two, and the single zero byte would be lost if the text were handled as a C string.
    const std::vector<Value> texts = {
        "short",
        std::string(31, 'a'),
        std::string(32, 'b'),
        std::string(33, 'c'),
        "",
        Value(),
        std::string(5000, 'd'),
        "x",
        std::string(40000, 'e'),
        std::string(64, 'f'),
        Value(),
        std::string(32765, 'g'),
        std::string(1, '\0'),
        "tail",
    };
    // Prepared once, outside the loop; preparing it for each row would give every row a fresh
    // layout and leave the reuse untested.
    Statement insert(*tx, "INSERT INTO P (ID, DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                          "VALUES (?, 1, ?, '0.00', ?, ?, 'n', 'a')");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // TYPES is VARCHAR(50): long texts and nulls go to the blob column only.
        const Value types = texts[i].IsNull() || texts[i].AsBytes().size() > 50 ? Value("t") : texts[i];
        const Value text = texts[i].IsNull() ? Value("null") : texts[i];
        insert.Execute({static_cast<std::int64_t>(i), Date{2024, 1, 2}, text, types});
    }
    const auto rows = Query(*tx, "SELECT ID, TEXT, TYPES FROM P ORDER BY ID");
    ASSERT_EQ(rows.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string want = texts[i].IsNull() ? "null" : texts[i].AsBytes();
        EXPECT_EQ(rows[i]["TEXT"].AsBytes(), want);
        // The 33-byte text is expected in both columns, the 5,000-byte one only in TEXT, with "t"
        // in TYPES, as chosen when it was inserted.
        EXPECT_EQ(rows[i]["TYPES"].AsBytes(), want.size() > 50 || texts[i].IsNull() ? "t" : want);
    }
}

TEST_F(StoreTest, OtherColumnTypesArriveAsText) {
    // RDB$DATABASE holds a single row, which is why the count is 1 and the constants come back
    // once.
    const auto rows = Query(*tx, "SELECT CAST(1.25 AS NUMERIC(9,2)) AS N, CAST('2024-03-01 10:20:30' AS TIMESTAMP), "
                                 "COUNT(*) AS C, CAST('ab' AS CHAR(4)) AS CH FROM RDB$DATABASE");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["N"].AsBytes(), "1.25");
    // Only the 20 characters up to the seconds are compared; whatever fraction the engine appends
    // is left out.
    EXPECT_EQ(rows[0][1].AsBytes().substr(0, 20), "01-MAR-2024 10:20:30"); // the engine's own text form
    EXPECT_EQ(rows[0]["C"].AsInt(), 1);
    // CHAR is padded to its declared length, and the layer hands the two spaces on without
    // trimming them.
    EXPECT_EQ(rows[0]["CH"].AsBytes(), "ab  ");
}

TEST_F(StoreTest, MisuseAndEngineFailuresRaiseStoreError) {
    Exec(*tx, "INSERT INTO SOKR (ID, FIND_TYPE, PRIOR) VALUES (1, 'a', 1)");
    try {
        Exec(*tx, "INSERT INTO SOKR (ID, FIND_TYPE, PRIOR) VALUES (?, ?, ?)", {1, "b", 2});
        FAIL() << "duplicate key accepted";
    } catch (const StoreError& e) {
        // The code identifies the kind of failure whatever the wording; the constraint's name in
        // the message tells which key was violated.
        EXPECT_TRUE(e.HasCode(isc_unique_key_violation));
        EXPECT_NE(std::string(e.what()).find("PK_SOKR"), std::string::npos) << e.what();
    }
    // Two placeholders and one value: a count that does not match is refused.
    EXPECT_THROW(Exec(*tx, "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES (?, ?)", {"a"}), StoreError);
    EXPECT_THROW(Exec(*tx, "SELEC 1"), StoreError);
    EXPECT_THROW(Exec(*tx, "COMMIT"), StoreError) << "transaction control goes through Transaction";
    EXPECT_THROW(Exec(*tx, "SET TRANSACTION"), StoreError);

    // Runs in the same transaction, with no restart after the failures above, and finds just the
    // row inserted first.
    const auto rows = Query(*tx, "SELECT ID FROM SOKR");
    ASSERT_EQ(rows.size(), 1u) << "failed statements leave the transaction's work alone";
    EXPECT_THROW(rows[0]["NOPE"], StoreError);
    // The query selects one column, so index 0 is the last valid one.
    EXPECT_THROW(rows[0][1], StoreError);
    // Access is strict about type: an integer is not turned into text on request.
    EXPECT_THROW(rows[0][0].AsBytes(), StoreError);
    EXPECT_THROW(Value().AsInt(), StoreError);
}

TEST_F(StoreTest, TransactionEndsAndTheDefaultActionCommits) {
    // Counts inside whatever transaction `tx` has active at the moment of the call, so each use
    // below needs a Start() before it.
    auto count = [&] { return Query(*tx, "SELECT COUNT(*) FROM REPL")[0][0].AsInt(); };

    Exec(*tx, "INSERT INTO REPL (NAME) VALUES ('rolled back')");
    tx->Rollback();
    EXPECT_FALSE(tx->Active());
    EXPECT_THROW(Exec(*tx, "DELETE FROM REPL"), StoreError) << "no statement without an active transaction";
    EXPECT_THROW(tx->Commit(), StoreError);

    tx->Start();
    tx->Start(); // no effect when active
    EXPECT_EQ(count(), 0);
    Exec(*tx, "INSERT INTO REPL (NAME) VALUES ('retained')");
    tx->CommitRetaining();
    EXPECT_TRUE(tx->Active());
    // The row is already committed, so this rollback has nothing left to undo; without the
    // retaining commit the count below would be 0.
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(count(), 1) << "commit-retaining made the row durable";

    Exec(*tx, "INSERT INTO REPL (NAME) VALUES ('pending')");
    db.Detach(); // pending work is committed by the transaction's default action
    EXPECT_FALSE(db.Attached());
    EXPECT_FALSE(tx->Active());
    EXPECT_THROW(tx->Start(), StoreError);

    db.Connect(); // same location and credentials; the transaction stays bound
    tx->Start();
    // "retained" and "pending"; the row rolled back at the start is not among them.
    EXPECT_EQ(count(), 2);

    {
        Transaction second(db);
        second.Start();
        Exec(second, "INSERT INTO REPL (NAME) VALUES ('at destruction')");
    }
    // `tx` was started before the second transaction inserted its row. Ending it and starting
    // again gives it a new view, so the count does not depend on how `tx` is isolated.
    tx->Commit();
    tx->Start();
    EXPECT_EQ(count(), 3) << "a transaction dying active commits";
}

TEST_F(StoreTest, BlobsReadInlineGiveTheSameBytesAsTheBlobAtAnyLength) {
    // Blobs around the inline limit, every byte value, an empty one and null: InlineBlobBytes equals the blob.
    const std::vector<std::string> texts = {
        "",
        AllBytes(0x00),
        std::string(static_cast<std::size_t>(kInlineBlobBytes), '\x98'),
        std::string(static_cast<std::size_t>(kInlineBlobBytes) + 1, '\xFF'),
        AllBytes(0x00) + std::string(100000, 'a'), // several segments
    };
    // The index serves as the key, so ordering by DATEKEY returns the rows in the order of
    // `texts`, and the null row with key 99 comes last.
    for (std::size_t i = 0; i < texts.size(); ++i)
        Exec(*tx,
             "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT) VALUES (?, '05.01.2024', 'c', 'R', ?)",
             {static_cast<int>(i), texts[i]});
    Exec(*tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (99, '05.01.2024', 'c', 'R')");

    // InlineBlob adds two columns, at positions 1 and 2, so the blob itself is at 3;
    // InlineBlobBytes is given the position of the first of the pair.
    const auto rows = Query(*tx, "SELECT DATEKEY, " + InlineBlob("TEXT") + ", TEXT FROM PROGRAM ORDER BY DATEKEY");
    ASSERT_EQ(rows.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(InlineBlobBytes(rows[i], 1), texts[i]) << "length " << texts[i].size();
        EXPECT_EQ(rows[i][3].AsBytes(), texts[i]);
        // A text of exactly kInlineBlobBytes still arrives in column 1; one byte more and that
        // column is null, so InlineBlobBytes has to take the bytes from the blob.
        EXPECT_EQ(rows[i][1].IsNull(), texts[i].size() > static_cast<std::size_t>(kInlineBlobBytes))
            << "only a long blob is read as a blob";
    }
    EXPECT_EQ(InlineBlobBytes(rows.back(), 1), "") << "null reads as empty";
}

TEST_F(StoreTest, ForEachRowHandsOverEveryRowInOrderAndLetsStatementsRunMeanwhile) {
    Statement insert(*tx, "INSERT INTO REPL (NAME, NUM) VALUES (?, ?)");
    for (int i = 0; i < 2000; ++i) // more rows than one fetch of the engine brings
        insert.Execute({"n" + std::to_string(i), i});
    Statement select(*tx, "SELECT NAME, NUM FROM REPL WHERE NUM >= ? ORDER BY NUM");
    Statement update(*tx, "UPDATE REPL SET TEXT = 'seen' WHERE NUM = ?");
    // Starts at the query's lower bound and goes up by one per row, so it checks order and
    // completeness together: a skipped, repeated or misplaced row breaks the comparison. NUM 5 to
    // 1999 makes 1,995 rows, and the counter ends at 2000.
    int expected = 5;
    select.ForEachRow({5}, [&](Row&& row) {
        EXPECT_EQ(row["NUM"].AsInt(), expected);
        EXPECT_EQ(row["NAME"].AsBytes(), "n" + std::to_string(expected));
        // Updates the table being walked, in the same transaction and with the select still open,
        // which must not disturb the rows still to come.
        update.Execute({row["NUM"]});
        ++expected;
    });
    EXPECT_EQ(expected, 2000);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM REPL WHERE TEXT = 'seen'"), (std::vector<std::string>{"1995"}));
    EXPECT_EQ(select.Query({1998}).size(), 2u) << "the statement runs again after a walk";

    // An exception from the callback ends the walk and reaches the caller; the statement stays usable.
    int seen = 0;
    EXPECT_THROW(select.ForEachRow({0},
                                   [&](Row&&) {
                                       if (++seen == 3) throw std::runtime_error("stop");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(seen, 3);
    // All 2,000 rows again, from the first: the walk broken off at its third row left no open
    // cursor or position behind.
    EXPECT_EQ(select.Query({0}).size(), 2000u);
}

// Two results walked side by side, a row at a time each (a merge), over more rows than one fetch brings; a
// cursor ends with its last row, and its statement opens the next one.
TEST_F(StoreTest, RowCursorsWalkSeveralResultsSideBySide) {
    Statement insert(*tx, "INSERT INTO REPL (NAME, NUM) VALUES (?, ?)");
    for (int i = 0; i < 3000; ++i)
        insert.Execute({"n" + std::to_string(i), i});
    Statement even(*tx, "SELECT NUM FROM REPL WHERE MOD(NUM, 2) = 0 AND NUM < ? ORDER BY NUM");
    Statement odd(*tx, "SELECT NUM FROM REPL WHERE MOD(NUM, 2) = 1 AND NUM < ? ORDER BY NUM");
    // `a` gives the evens 0 to 2998 (1,500 rows) and `b` the odds 1 to 1999 (1,000 rows), so the
    // merge also covers one cursor running out well before the other.
    RowCursor a(even, {3000}), b(odd, {2001});
    std::optional<Row> x = a.Next(), y = b.Next();
    std::vector<std::int64_t> merged, expected;
    while (x || y) {
        // Takes from `a` when `b` is spent or when `a` has the smaller number. Both are tested
        // before being dereferenced, and an even number never equals an odd one, so ties need no
        // rule. Only the cursor whose row was taken moves on.
        const bool fromA = !y || (x && (*x)[0].AsInt() < (*y)[0].AsInt());
        merged.push_back((fromA ? *x : *y)[0].AsInt());
        (fromA ? x : y) = (fromA ? a : b).Next();
    }
    // Every number from 0 to 2000, then only the evens up to 2998: 2,001 + 499 = 2,500 rows, the
    // two results together.
    for (std::int64_t i = 0; i < 3000; ++i)
        if (i % 2 == 0 || i < 2001) expected.push_back(i);
    EXPECT_EQ(merged, expected);
    EXPECT_FALSE(a.Next());
    // `even` can open a new cursor because `a` has reached its end; the new one starts from 0 with
    // its own parameter.
    EXPECT_EQ((*RowCursor(even, {4}).Next())[0].AsInt(), 0);
    // An UPDATE without returned columns has no rows to walk, so opening a cursor on it is
    // refused.
    Statement update(*tx, "UPDATE REPL SET TEXT = 'x'");
    EXPECT_THROW(RowCursor{update}, StoreError);
}

TEST(Database, CreateRefusesAnExistingFileAndAttachNamesAMissingOne) {
    TempDir dir;
    const std::string path = (dir / "x.gdb").string();
    try {
        Database::Attach(path, kStoreUser, "p");
        FAIL() << "attached to nothing";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_TRUE(e.HasCode(isc_io_open_err));
    }
    Database created = Database::Create(path, kStoreUser, "p");
    // Detached before the file is read, so the bytes kept for comparison are not those of a store
    // still open and being written.
    created.Detach();
    const std::string before = orlamo::testing::ReadFile(path);
    try {
        Database::Create(path, kStoreUser, "p");
        FAIL() << "existing file overwritten";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(orlamo::testing::ReadFile(path), before);
}

// The page cache a process asks for is what a store it opens first gets; unset, the engine's own size.
TEST(Database, AStoreOpenedFirstGetsThePageCacheTheProcessAskedFor) {
    struct Restore {
        // The setting belongs to the process, so the destructor puts it back even when an
        // exception leaves the test early; otherwise later tests would open their stores with
        // 3,000 pages.
        ~Restore() { SetLocalStoreCachePages(0); }
    } restore;
    // Each call attaches and lets go of the store on return, so the size it reads is the one given
    // at that opening.
    auto pagesOf = [](const std::string& path) {
        Database db = Database::Attach(path, kStoreUser, kDefaultStorePassword);
        Transaction tx(db);
        tx.Start();
        return Query(tx, "select MON$PAGE_BUFFERS from MON$DATABASE").at(0)[0].AsInt();
    };
    TempDir dir;
    const std::string asked = (dir / "asked.gdb").string(), plain = (dir / "plain.gdb").string();
    // Both stores are created and detached before the setting changes, so the sizes below come
    // from attaching. Each size is tried on a file of its own, so one result cannot carry over
    // into the other.
    OpenOrCreateStore(asked, kDefaultStorePassword).Detach();
    OpenOrCreateStore(plain, kDefaultStorePassword).Detach();
    SetLocalStoreCachePages(3000);
    EXPECT_EQ(pagesOf(asked), 3000);
    SetLocalStoreCachePages(0);
    EXPECT_EQ(pagesOf(plain), 2048);
}

} // namespace
} // namespace orlamo::store::testing
