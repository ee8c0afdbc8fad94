// The editor table: header row 0 and seven columns of Windows-1251 byte strings. A loaded or glued
// table ends with one empty row. Every engine that works on the editor's grid works on this type.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace orlamo::text {

enum Column : int { kColNum = 0, kColDate, kColTime, kColFullTitle, kColType, kColTitle, kColChannel };
inline constexpr int kColumnCount = 7;

using TableRow = std::array<std::string, kColumnCount>;

struct EditorTable {
    // rows[0] holds the headers; rows[1..] the items (the last of them normally the trailing empty row).
    std::vector<TableRow> rows;

    // A table with the seven headers and one empty row, as the editor shows before anything is loaded.
    static EditorTable Empty();
    static const TableRow& Headers();

    int RowCount() const { return static_cast<int>(rows.size()); }
    std::string& Cell(int row, int col) { return rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
    const std::string& Cell(int row, int col) const { return rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
    // Grows or shrinks the table to n rows (header included); new rows are empty.
    void SetRowCount(int n) { rows.resize(static_cast<size_t>(n)); }
};

} // namespace orlamo::text
