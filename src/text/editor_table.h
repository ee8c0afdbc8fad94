// The editor table: header row 0 and seven columns of Windows-1251 byte strings. A loaded or glued
// table ends with one empty row. Every engine that works on the editor's grid works on this type.
// Also the line forms of a row: the text view's line, and the full and short output lines of save,
// copy and print.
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

// --- Text view ---

// Line of a row appended to the text view while a programme loads: the time cell, one space and the
// full title exactly as stored; the full title alone when the time cell is empty.
std::string LoadedTextLine(const TableRow& row);
// Line of a row when the text view is rebuilt from the table: as LoadedTextLine, the full title trimmed.
std::string TextViewLine(const TableRow& row);
// The text view rebuilt from the table: one TextViewLine per row 1..last (the trailing empty row too).
// For a single programme an empty line also comes before every row whose date differs from the row
// before (and before the first row); a glued table gets none.
std::vector<std::string> TextViewLines(const EditorTable& table, bool singleProgramme);

// --- Output lines of save, copy and print ---

// Full form: time and full title. Short form: time, type and short title.
enum class LineForm { Full, Short };
// The form the cursor's column chooses: "Тип", "Название" and "Канал" (columns 4-6) the short form,
// every other column the full form.
LineForm FormOfColumn(int column);

// Save: the trimmed time and one space when the time cell is not empty, then the trimmed full title
// (full form) or the trimmed type and one space when the type cell is not empty and the trimmed
// short title (short form).
std::string SaveLine(const TableRow& row, LineForm form);
// One SaveLine per row 1..last, the trailing empty row giving an empty line.
std::vector<std::string> SaveLines(const EditorTable& table, LineForm form);

// Copy: as SaveLine, except that the full form keeps the time cell untrimmed.
std::string CopyLine(const TableRow& row, LineForm form);
// The clipboard text of the table: one CopyLine per row 1..last, joined by CR LF.
std::string CopyText(const EditorTable& table, LineForm form);

// Print: as SaveLine, except that both forms keep the time cell untrimmed.
std::string PrintLine(const TableRow& row, LineForm form);
// One PrintLine per row 1..last whose date cell is not empty (spacers and the trailing empty row are left out).
std::vector<std::string> PrintLines(const EditorTable& table, LineForm form);

} // namespace orlamo::text
