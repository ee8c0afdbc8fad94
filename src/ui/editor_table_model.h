// A table model over the editor table: model row r shows table row r + 1 (the table's row 0 gives the column
// headers), cells are shown read-only, and every row carries the background of its kind.
#pragma once

#include "text/editor_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <map>
#include <string>

namespace orlamo::ui {

// The background of a table row, from its cells: number, date and full title all empty (a spacer) light cream;
// number empty (a heading) green; time empty pink; otherwise normal. A full title that contains one of the
// weekday names (case-sensitive) makes the row yellow whatever the rest says.
enum class RowShade { Normal, Cream, Green, Pink, Yellow };
RowShade ShadeOfRow(const text::TableRow& row, const std::array<std::string, 8>& dayName);
// The colour of a shade; an invalid colour for Normal (the view's own background).
QColor ColourOf(RowShade shade);

class EditorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ShadeRole gives the row's RowShade as an int.
    static constexpr int ShadeRole = Qt::UserRole + 1;

    explicit EditorTableModel(QObject* parent = nullptr);

    const text::EditorTable& Table() const { return table_; }
    // Replaces the whole table (it must hold the header row).
    void SetTable(text::EditorTable table);
    // The weekday names, index 1..7, that make a row yellow.
    void SetDayNames(const std::array<std::string, 8>& dayName);

    // Table rows and model rows: table row = model row + 1.
    static int TableRowOf(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex IndexOf(int tableRow, int column) const { return index(tableRow - 1, column); }

    void SetCell(int tableRow, int column, std::string value);
    // A new row directly below tableRow (1..last): every cell empty but the date, which is tableRow's date.
    void InsertRowBelow(int tableRow);
    // Removes tableRow when the table has more than one row below the header; otherwise empties its cells.
    void DeleteRow(int tableRow);
    // Moves table row `from` to the place of table row `to` (both 1..last); the rows between close up.
    void MoveRow(int from, int to);
    // Empties every cell below the header; the row count stays.
    void ClearCells();
    // Table row -> hint: rows marked as changed since their last export or gluing (the "№" cell red, the hint on
    // every cell). A new table or a change of the rows drops the marks.
    void SetRowMarks(std::map<int, QString> marks);
    bool Marked(int tableRow) const { return marks_.count(tableRow) > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    text::EditorTable table_ = text::EditorTable::Empty();
    std::array<std::string, 8> dayName_;
    std::map<int, QString> marks_;
};

} // namespace orlamo::ui
