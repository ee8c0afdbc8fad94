// The marks of a glued table: read before the gluing marks its programmes, found again at the rows of the changed
// items (and at the channel heading for a removed one), in the times the table shows.
#include "editor/core/glue_changes.h"
#include "store/desk_tables.h"
#include "store/programme_status.h"

#include "editor_fixture.h"

using namespace orlamo;
using namespace orlamo::editor;
using namespace orlamo::editor::testing;

namespace {

class GlueChanges : public EditorStoreTest {
protected:
    // A (key 10, shift 2) glued before, then re-read: 7.00 a stays, 8.00 b moved to 8.30, c removed, d added.
    // B (key 20) glued, never changed.
    void SetUp() override {
        EditorStoreTest::SetUp();
        const store::Date date{2015, 12, 21};
        Add(Programme{10, date, "A", "R", {}, "TAB", {}, 1, 2, kGlued, {}});
        Add(Programme{20, date, "B", "R", {}, "TAB", {}, 2, 0, kGlued, {}});
        Add(Item{10, date, "7.00", "a", "", ""});
        Add(Item{10, date, "8.00", "b", "", ""});
        Add(Item{10, date, "9.00", "c", "", ""});
        Add(Item{20, date, "7.00", "x", "", ""});
        store::KeepReplacedItems(*tx, 10);
        store::Exec(*tx, "delete from P where DATEKEY = 10");
        store::WriteStatus(*tx, 10, store::ProgrammeStatus::NewDownload);
        Add(Item{10, date, "7.00", "a", "", ""});
        Add(Item{10, date, "8.30", "b", "", ""});
        Add(Item{10, date, "10.00", "d", "", ""});
    }
    GlueRequest Request(bool adapt) {
        GlueRequest r;
        r.dateText = "21.12.2015";
        r.keys = {10, 20};
        r.adapt = adapt;
        r.dayName = platform::DefaultDayNames();
        r.monthName = platform::DefaultMonthNames();
        return r;
    }
    // The marks of the gluing, the times shown adapted or not.
    void Check(bool adapt) {
        const GlueRequest request = Request(adapt);
        const auto changes = ChangesBeforeGluing(*tx, request);
        ASSERT_EQ(changes.size(), 1u);
        const text::EditorTable glued = GlueDays(*tx, request);
        EXPECT_TRUE(ChangesBeforeGluing(*tx, request).empty()); // the gluing caught up with the new version
        const auto marks = ChangedGlueRows(glued, changes, ReadChannelShifts(*tx, request.dateText), adapt);
        // Rows: 1 spacer, 2 day, 3 spacer, 4 heading A, 5 a, 6 b, 7 d, 8 spacer, 9 heading B, 10 x.
        std::vector<int> rows;
        for (const auto& [row, hint] : marks)
            rows.push_back(row);
        EXPECT_EQ(rows, (std::vector<int>{4, 6, 7}));
        EXPECT_EQ(marks.at(4), "удалено: 9.00 c"_w1251);
        EXPECT_EQ(marks.at(6), "время изменено: b — было 8.00, стало 8.30"_w1251);
        EXPECT_EQ(glued.Cell(6, text::kColTime), adapt ? "10.30" : "8.30");
    }
};

TEST_F(GlueChanges, ChangedItemsAndTheRemovedOnesHeadingAreMarked) {
    Check(false);
}

TEST_F(GlueChanges, MarkedInTheAdaptedTimesTheTableShows) {
    Check(true);
}

} // namespace
