// Writing a programme's status: an exported programme keeps its status under every later write but a download.
// Claiming an announced programme: it is marked downloaded in the claiming transaction, held from another claim
// until that transaction ends, and never claimed once downloaded.
#include "store/programme_status.h"
#include "store/store_error.h"

#include "store_fixture.h"

using namespace orlamo::store;

// Takes WriteStatus through a table of cases, each with the status a programme had, the one
// written and the one that must then stand. Every case inserts two fresh PROGRAM rows, writes to
// one of them and reads both back, so a status wrongly kept, wrongly replaced or written to the
// wrong row is caught.
class ProgrammeStatusTest : public orlamo::store::testing::StoreTest {};

TEST_F(ProgrammeStatusTest, AnExportedProgrammeKeepsItsStatus) {
    // The text by which Column reports a null.
    const std::string none = "<null>";
    struct Case {
        std::optional<std::string_view> before;
        ProgrammeStatus written;
        std::string after;
    } cases[] = {
        {std::nullopt, ProgrammeStatus::NewDownload, std::string(kStatusNewDownload)},
        {kStatusNewDownload, ProgrammeStatus::Viewed, std::string(kStatusViewed)},
        {kStatusViewed, ProgrammeStatus::Glued, std::string(kStatusGlued)},
        {kStatusGlued, ProgrammeStatus::Exported, std::string(kStatusExported)},
        {kStatusExported, ProgrammeStatus::Viewed, std::string(kStatusExported)},
        {kStatusExported, ProgrammeStatus::Glued, std::string(kStatusExported)},
        {kStatusExported, ProgrammeStatus::NewDownload, std::string(kStatusNewDownload)},
        {std::nullopt, ProgrammeStatus::Viewed, none}, // announced only: opening or gluing does not touch it
    };
    // The eight cases use keys 101 to 108 and their partners 1101 to 1108, so no two rows collide.
    int key = 100;
    for (const Case& c : cases) {
        ++key;
        Exec(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS) values (?, ?, 'ch', 'A', ?)",
             {key, Date{2024, 3, 4}, c.before ? Value(*c.before) : Value()});
        // The partner starts with the same date, variant and status and differs only in key and
        // channel.
        Exec(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS) values (?, ?, 'other', 'A', ?)",
             {key + 1000, Date{2024, 3, 4}, c.before ? Value(*c.before) : Value()});
        WriteStatus(*tx, key, c.written);
        EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = " + std::to_string(key)),
                  std::vector<std::string>{c.after})
            << key;
        // No other programme is touched.
        EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = " + std::to_string(key + 1000)),
                  std::vector<std::string>{c.before ? std::string(*c.before) : none})
            << key;
    }
}

TEST_F(ProgrammeStatusTest, AClaimHoldsTheProgrammeUntilItsTransactionEndsAndNeverTakesADownloadedOne) {
    for (const int key : {201, 202, 203})
        Exec(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (?, ?, 'ch', 'A')",
             {key, Date{2024, 3, 4}});
    Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = 203", {Value(kStatusExported)});
    tx->Commit();
    tx->Start();
    const TransactionOptions noWait{false, {}};
    Transaction first(db, noWait), second(db, noWait);
    first.Start();
    second.Start();
    AnnouncementClaim claim(first); // one statement serves both transactions

    EXPECT_TRUE(claim.Claim(first, 201));
    try {
        claim.Claim(second, 201);
        ADD_FAILURE() << "a programme claimed by a transaction still running was claimed again";
    } catch (const StoreError& e) {
        EXPECT_TRUE(IsRowHeldElsewhere(e)) << e.what();
    }
    first.Commit();
    EXPECT_FALSE(claim.Claim(second, 201)); // downloaded meanwhile
    EXPECT_FALSE(claim.Claim(second, 203)); // exported long ago
    EXPECT_FALSE(claim.Claim(second, 999)); // no such programme

    first.Start();
    EXPECT_TRUE(claim.Claim(first, 202));
    first.Rollback(); // given up: announced again, and free for the next claim
    EXPECT_TRUE(claim.Claim(second, 202));
    second.Commit();
    tx->Commit();
    tx->Start();
    EXPECT_EQ(Column("select STATUS from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{std::string(kStatusNewDownload), std::string(kStatusNewDownload),
                                        std::string(kStatusExported)}));
}
