// The grid of the auto-replace category editor: row 0 is the header ("№", "Категория", "Найти", "Заменить"), rows
// 1 ... hold the pairs. Column 0 shows the ordinal a row had when loaded and is never edited. There is always at
// least one data row. Rows are edited, added, removed and moved here only; the store sees them when saved.
#pragma once

#include "rules/core/category_store.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::rules {

class CategoryGrid {
public:
    enum Column { kNumber = 0, kCategory = 1, kFind = 2, kReplace = 3 };
    static constexpr int kColumnCount = 4;

    CategoryGrid(); // the header and one empty data row

    int RowCount() const { return static_cast<int>(rows_.size()); } // header included
    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string value);

    // Rows 1 ... become the pairs numbered 1, 2, ...; an empty list leaves the grid as it was.
    void Load(const std::vector<ReplPair>& pairs);
    // Puts an empty row right under `current` with `category` in its category cell; returns its row.
    int AddRow(int current, std::string_view category);
    // Removes a data row; refused (false) when it is the only one.
    bool RemoveRow(int row);
    // Takes data row `from` out and puts it back at data row `to` (rows in between shift by one).
    void MoveRow(int from, int to);

    // Saving is refused when the category cell of data row 1 differs from the category text.
    bool FirstRowBelongsTo(std::string_view category) const;
    // The rows to store, in grid order with NUM = grid row: rows of another category and rows with an empty find
    // cell are left out.
    std::vector<NumberedPair> PairsToSave(std::string_view category) const;
    // The first cell of PairsToSave (row by row, left to right) longer than its column in the store holds.
    struct Overlong {
        int column = 0;
        int row = 0;
        std::size_t limit = 0;
    };
    std::optional<Overlong> FirstOverlongCell(std::string_view category) const;

private:
    using Row = std::array<std::string, kColumnCount>;
    std::vector<Row> rows_;
};

} // namespace orlamo::rules
