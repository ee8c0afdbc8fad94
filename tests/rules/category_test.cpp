// The auto-replace category editor's window-free half: the grid's row operations and what a save takes from it,
// and the REPL statements (list, read in NUM order, create, save as a whole, delete) with names that hold quotes
// and semicolons.
#include "../store/store_fixture.h"
#include "platform/w1251_literal.h"
#include "rules/core/category_grid.h"
#include "rules/core/category_store.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace orlamo::rules;

namespace {

// The find cells of the data rows, top to bottom.
std::vector<std::string> FindColumn(const CategoryGrid& g) {
    std::vector<std::string> out;
    for (int r = 1; r < g.RowCount(); ++r)
        out.push_back(g.Cell(CategoryGrid::kFind, r));
    return out;
}

std::vector<ReplPair> Pairs(const std::string& name, std::initializer_list<const char*> finds) {
    std::vector<ReplPair> out;
    for (const char* f : finds)
        out.push_back({name, f, std::string(f) + "!"});
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(CategoryGrid, LoadNumbersTheRowsShrinksToFewerAndKeepsItsRowsForNone) {
    CategoryGrid g;
    EXPECT_EQ(g.RowCount(), 2); // header and one empty data row
    EXPECT_EQ(g.Cell(CategoryGrid::kFind, 0), "Найти"_w1251);

    g.Load(Pairs("A", {"a", "b", "c"}));
    EXPECT_EQ(FindColumn(g), (Strings{"a", "b", "c"}));
    EXPECT_EQ(g.Cell(CategoryGrid::kNumber, 3), "3");
    EXPECT_EQ(g.Cell(CategoryGrid::kCategory, 1), "A");
    EXPECT_EQ(g.Cell(CategoryGrid::kReplace, 2), "b!");

    g.Load(Pairs("B", {"x"}));
    EXPECT_EQ(FindColumn(g), (Strings{"x"}));

    g.Load({}); // a name without pairs leaves the previous category on screen
    EXPECT_EQ(FindColumn(g), (Strings{"x"}));
    EXPECT_EQ(g.Cell(CategoryGrid::kCategory, 1), "B");
}

TEST(CategoryGrid, AddRemoveAndMoveRows) {
    CategoryGrid g;
    g.Load(Pairs("A", {"a", "b", "c"}));

    const int added = g.AddRow(1, "A");
    EXPECT_EQ(added, 2);
    EXPECT_EQ(FindColumn(g), (Strings{"a", "", "b", "c"}));
    EXPECT_EQ(g.Cell(CategoryGrid::kCategory, 2), "A");
    EXPECT_EQ(g.Cell(CategoryGrid::kNumber, 2), "");  // no ordinal until the next load
    EXPECT_EQ(g.Cell(CategoryGrid::kNumber, 3), "2"); // the others keep theirs

    EXPECT_EQ(g.AddRow(4, "A"), 5); // under the last row
    EXPECT_EQ(g.RowCount(), 6);

    EXPECT_TRUE(g.RemoveRow(2));
    EXPECT_TRUE(g.RemoveRow(4));
    EXPECT_EQ(FindColumn(g), (Strings{"a", "b", "c"}));

    g.MoveRow(3, 1); // dragging row 3 above row 1
    EXPECT_EQ(FindColumn(g), (Strings{"c", "a", "b"}));
    g.MoveRow(1, 3);
    EXPECT_EQ(FindColumn(g), (Strings{"a", "b", "c"}));

    EXPECT_TRUE(g.RemoveRow(1));
    EXPECT_TRUE(g.RemoveRow(1));
    EXPECT_FALSE(g.RemoveRow(1)); // the only data row stays: deleting it is the category's business
    EXPECT_EQ(FindColumn(g), (Strings{"c"}));
}

TEST(CategoryGrid, SaveTakesTheCategorysRowsWithTheirGridPositions) {
    CategoryGrid g;
    g.Load(Pairs("A", {"a", "b", "c", "d"}));
    g.SetCell(CategoryGrid::kCategory, 2, "B"); // renamed: dropped, not moved
    g.SetCell(CategoryGrid::kFind, 3, "");      // nothing to find: dropped
    g.SetCell(CategoryGrid::kReplace, 4, "");   // an empty replacement is kept
    g.MoveRow(4, 1);

    EXPECT_TRUE(g.FirstRowBelongsTo("A"));
    EXPECT_EQ(g.PairsToSave("A"), (std::vector<NumberedPair>{{1, {"A", "d", ""}}, {2, {"A", "a", "a!"}}}));

    g.SetCell(CategoryGrid::kCategory, 1, "B"); // later rows still match, the first does not
    EXPECT_FALSE(g.FirstRowBelongsTo("A"));
}

TEST(CategoryGrid, TheFirstCellLongerThanItsColumnIsNamedBeforeSaving) {
    CategoryGrid g;
    g.Load(Pairs("A", {"a", "b", "c"}));
    EXPECT_FALSE(g.FirstOverlongCell("A"));
    g.SetCell(CategoryGrid::kFind, 2, std::string(kPairTextLimit, 'f')); // at the limit: fits
    EXPECT_FALSE(g.FirstOverlongCell("A"));
    g.SetCell(CategoryGrid::kReplace, 3, std::string(kPairTextLimit + 1, 'r'));
    g.SetCell(CategoryGrid::kFind, 3, std::string(kPairTextLimit + 1, 'f'));
    const auto overlong = g.FirstOverlongCell("A");
    ASSERT_TRUE(overlong);
    EXPECT_EQ(overlong->row, 3);
    EXPECT_EQ(overlong->column, CategoryGrid::kFind) << "left to right within the row";
    EXPECT_EQ(overlong->limit, kPairTextLimit);

    const std::string longName(kCategoryNameLimit + 1, 'n');
    CategoryGrid named;
    named.Load(Pairs(longName, {"a"}));
    ASSERT_TRUE(named.FirstOverlongCell(longName));
    EXPECT_EQ(named.FirstOverlongCell(longName)->column, CategoryGrid::kCategory);
    EXPECT_EQ(named.FirstOverlongCell(longName)->limit, kCategoryNameLimit);
    g.SetCell(CategoryGrid::kFind, 3, ""); // a row that is not saved is not checked
    g.SetCell(CategoryGrid::kReplace, 3, "");
    EXPECT_FALSE(g.FirstOverlongCell("A"));
}

class CategoryStore : public store::testing::StoreTest {
protected:
    void Add(const std::string& name, const std::string& text, int num) {
        store::Exec(*tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)",
                    {store::Value(name), store::Value(text), store::Value(text + "!"), store::Value(num)});
    }
    std::vector<std::string> Finds(const std::string& name) {
        std::vector<std::string> out;
        for (const ReplPair& p : ReadCategory(*tx, name))
            out.push_back(p.text);
        return out;
    }
};

TEST_F(CategoryStore, NamesAreDistinctAndSortedAndPairsComeInNumOrder) {
    EXPECT_TRUE(CategoryNames(*tx).empty());
    Add("SOKR", "s", 1);
    Add("Beta", "b3", 3);
    Add("Beta", "b1", 1);
    Add("Beta", "b2", 2);
    Add("Alpha", "a", 7);
    EXPECT_EQ(CategoryNames(*tx), (Strings{"Alpha", "Beta", "SOKR"}));
    EXPECT_EQ(Finds("Beta"), (Strings{"b1", "b2", "b3"}));
    EXPECT_TRUE(ReadCategory(*tx, "beta").empty()); // names are compared byte for byte
}

TEST_F(CategoryStore, NewCategoryIsRefusedForEmptyShownOrStoredNames) {
    Add("Beta", "b", 1);
    const struct {
        const char* name;
        const char* currentRowCategory;
        bool refused;
    } cases[] = {
        {"", "Beta", true},       // nothing typed
        {"Beta", "Beta", true},   // the category on screen
        {"Beta", "Other", true},  // on screen is another name (its cell was edited), but Beta has pairs
        {"Gamma", "Beta", false}, // a new name
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewCategoryRefused(ReadForEditing(*tx, c.name), c.currentRowCategory), c.refused) << c.name;

    EXPECT_EQ(CreateCategory(db, *tx, ReadForEditing(*tx, "Gamma")), ChangedElsewhere::Nothing);
    const auto pairs = ReadCategory(*tx, "Gamma");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (ReplPair{"Gamma", std::string(kPlaceholderFind), std::string(kPlaceholderReplace)}));
    EXPECT_EQ(Column("select NUM from REPL where NAME = 'Gamma'"), (Strings{"<null>"}));
}

TEST_F(CategoryStore, SaveReplacesOnlyThatCategoryAndDeleteRemovesIt) {
    Add("A", "old1", 1);
    Add("A", "old2", 2);
    Add("B", "keep", 1);
    EXPECT_EQ(SaveCategory(db, *tx, ReadForEditing(*tx, "A"), {{1, {"A", "new1", "r1"}}, {3, {"A", "new3", "r3"}}}),
              ChangedElsewhere::Nothing);
    EXPECT_EQ(Column("select TEXT || '=' || REPL || '@' || NUM from REPL where NAME = 'A' order by NUM"),
              (Strings{"new1=r1@1", "new3=r3@3"}));
    EXPECT_EQ(Finds("B"), (Strings{"keep"}));

    EXPECT_EQ(DeleteCategory(db, *tx, ReadForEditing(*tx, "A")), ChangedElsewhere::Nothing);
    EXPECT_EQ(CategoryNames(*tx), (Strings{"B"}));
}

TEST_F(CategoryStore, AFailedSaveLeavesTheCategoryAsItWas) {
    Add("A", "one", 1);
    Add("A", "two", 2);
    // The second pair is longer than TEXT (250): the engine refuses it after the old rows were deleted.
    EXPECT_THROW(SaveCategory(db, *tx, ReadForEditing(*tx, "A"),
                              {{1, {"A", "fine", ""}}, {2, {"A", std::string(251, 'x'), ""}}}),
                 store::StoreError);
    EXPECT_EQ(Finds("A"), (Strings{"one", "two"}));
    tx->Commit(); // what the transaction holds is what would be committed
    tx->Start();
    EXPECT_EQ(Finds("A"), (Strings{"one", "two"}));
}

TEST_F(CategoryStore, NamesWithQuotesAndSemicolonsAreStoredAndFoundAsTyped) {
    Add("Other", "untouched", 1);
    for (const std::string name : {"O'Brien", "a';--", "x; delete", "'' or ''='"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(NewCategoryRefused(ReadForEditing(*tx, name), ""));
        EXPECT_EQ(CreateCategory(db, *tx, ReadForEditing(*tx, name)), ChangedElsewhere::Nothing);
        EXPECT_TRUE(CategoryExists(*tx, name));
        EXPECT_EQ(SaveCategory(db, *tx, ReadForEditing(*tx, name), {{1, {name, "f'; drop table REPL;", "r\"'"}}}),
                  ChangedElsewhere::Nothing);
        const auto pairs = ReadCategory(*tx, name);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0], (ReplPair{name, "f'; drop table REPL;", "r\"'"}));
        EXPECT_EQ(DeleteCategory(db, *tx, ReadForEditing(*tx, name)), ChangedElsewhere::Nothing);
        EXPECT_FALSE(CategoryExists(*tx, name));
    }
    EXPECT_EQ(CategoryNames(*tx), (Strings{"Other"}));
    EXPECT_EQ(Finds("Other"), (Strings{"untouched"}));
}
