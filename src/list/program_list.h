// The programme list of the main window: a table model over the rows the list query reads (IBDataSet1), the
// cell drawing of the status column, and the grid helpers for the current row (record numbers) and the marks.
// Only the "Пояс" cell is editable; an edited value is written back at once, SHIFTTIME alone (the row's cached
// TEXT never: it may be older than the programme's content).
#pragma once

#include "list/core/list_query.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QTableView;

namespace orlamo::list {

// Grid columns, left to right.
enum ListColumn {
    kColDate,
    kColStatus,
    kColChenel,
    kColVariant,
    kColSubVariant,
    kColKategory,
    kColShiftTime,
    kColFileName,
    kListColumnCount
};

QString ColumnTitle(int column);
// Width in pixels; 0 for the columns of default width.
int ColumnWidth(int column);

class ProgramListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProgramListModel(QObject* parent = nullptr);

    // The transaction the list reads and writes in; must outlive the model's use of it.
    void SetTransaction(store::Transaction* tx) { tx_ = tx; }
    // Runs the list query and holds all its rows.
    void Open(const std::string& sql);
    void Close();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ProgramRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // Re-reads one row from the store; a programme that is gone leaves the row as it was.
    void RefreshRow(int row);
    // Changes the row as shown (the store is untouched: Post writes SHIFTTIME alone).
    void SetRowStatus(int row, std::optional<std::string> status);
    void SetRowText(int row, std::optional<std::string> text);
    void Post(int row);
    // The grid's current row, marked in the row header as the grid's cursor (-1: none).
    void SetCurrentRow(int row);
    // The programmes that are a newer version of a channel-day exported or glued before: their "Канал" cell is
    // drawn in the colours of a new download, with a hint.
    void SetChangedProgrammes(std::set<std::int64_t> keys);
    bool Changed(int row) const { return changed_.count(Row(row).dateKey) > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the "Пояс" cell takes a value: a small integer or nothing (null); anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The list never gains rows through the grid.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    store::Transaction* tx_ = nullptr;
    std::vector<ProgramRow> rows_;
    int currentRow_ = -1;
    std::set<std::int64_t> changed_;
};

// Draws the status cell in its colours (kept in a marked row) and bold when the cell is selected.
class StatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Puts the model into the grid with the status drawing, the column widths, row selection as the marks and
// in-place editing of the editable cell.
void SetUpProgramGrid(QTableView* grid, ProgramListModel* model);
// The 1-based record number of the current row; 0 when the list is empty.
int CurrentRecNo(const QTableView* grid);
// Goes to the first row, then forward savedRecNo - 1 rows when savedRecNo > 1 (stopping at the last row).
void GoToRecNo(QTableView* grid, int savedRecNo);
// Stores a value still being typed into the grid's open cell editor (as Enter in it would, but at once rather than
// from a queued call) and closes the editor; nothing when no cell is being edited.
void CommitOpenEditor(QTableView* grid);
// The marked rows in list order.
std::vector<int> MarkedRows(const QTableView* grid);

} // namespace orlamo::list
