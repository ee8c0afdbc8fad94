// The grid of the auto-replace category editor as plain rows of byte strings.
#include "rules/core/category_grid.h"

#include "platform/w1251_literal.h"

#include <stdexcept>

namespace orlamo::rules {

using namespace cp1251::literals;

// Keeps the header and the data rows in one vector, so a grid row number is a vector index and
// data rows start at 1. The constructor, the early return in Load and the refusal in RemoveRow
// keep at least one data row present, and FirstRowBelongsTo relies on that when it indexes row 1
// unchecked. Adding and moving rows leaves the ordinals in column 0 alone, while PairsToSave
// numbers pairs by their present position. FirstOverlongCell measures the result of PairsToSave,
// so a row that would not be stored is not measured either.
CategoryGrid::CategoryGrid() {
    rows_.push_back({std::string("№"_w1251), std::string("Категория"_w1251), std::string("Найти"_w1251),
                     std::string("Заменить"_w1251)});
    rows_.push_back({});
}

const std::string& CategoryGrid::Cell(int column, int row) const {
    // A negative index becomes a huge std::size_t in the cast, so at() throws for it just as for
    // one past the end.
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

void CategoryGrid::SetCell(int column, int row, std::string value) {
    if (row < 1) throw std::out_of_range("the header row is not edited");
    rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = std::move(value);
}

void CategoryGrid::Load(const std::vector<ReplPair>& pairs) {
    if (pairs.empty()) return;
    // Drops the old data rows and keeps the header. With an empty list this would leave no data
    // row, hence the return above.
    rows_.resize(1);
    int k = 0;
    for (const ReplPair& p : pairs)
        rows_.push_back({std::to_string(++k), p.name, p.text, p.repl});
}

int CategoryGrid::AddRow(int current, std::string_view category) {
    // A current row outside the data rows counts as the last row, so the new row is then appended.
    if (current < 1 || current >= RowCount()) current = RowCount() - 1;
    Row row;
    row[kCategory] = std::string(category);
    rows_.insert(rows_.begin() + current + 1, std::move(row));
    return current + 1;
}

bool CategoryGrid::RemoveRow(int row) {
    if (RowCount() <= 2 || row < 1 || row >= RowCount()) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

void CategoryGrid::MoveRow(int from, int to) {
    if (from < 1 || from >= RowCount() || to < 1 || to >= RowCount() || from == to) return;
    Row moved = std::move(rows_[static_cast<std::size_t>(from)]);
    rows_.erase(rows_.begin() + from);
    // `to` needs no correction after the erase. With data rows A B C D, moving 2 to 4 first leaves
    // A C D, and inserting at index 4 gives A C D B, so B ends up in row 4.
    rows_.insert(rows_.begin() + to, std::move(moved));
}

bool CategoryGrid::FirstRowBelongsTo(std::string_view category) const {
    return rows_[1][kCategory] == category;
}

std::vector<NumberedPair> CategoryGrid::PairsToSave(std::string_view category) const {
    std::vector<NumberedPair> pairs;
    for (int r = 1; r < RowCount(); ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        if (row[kCategory] != category || row[kFind].empty()) continue;
        // Skipped rows leave gaps in the numbers: if row 2 has an empty find cell, rows 1 and 3
        // are stored with NUM 1 and 3.
        pairs.push_back({r, {row[kCategory], row[kFind], row[kReplace]}});
    }
    return pairs;
}

std::optional<CategoryGrid::Overlong> CategoryGrid::FirstOverlongCell(std::string_view category) const {
    for (const NumberedPair& p : PairsToSave(category)) {
        if (p.pair.name.size() > kCategoryNameLimit) return Overlong{kCategory, p.num, kCategoryNameLimit};
        if (p.pair.text.size() > kPairTextLimit) return Overlong{kFind, p.num, kPairTextLimit};
        if (p.pair.repl.size() > kPairTextLimit) return Overlong{kReplace, p.num, kPairTextLimit};
    }
    return std::nullopt;
}

} // namespace orlamo::rules
