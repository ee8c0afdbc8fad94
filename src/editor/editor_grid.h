// EditorGrid: the editor's table view StringGrid1 over the table model, with its in-place editor Memo1 and the
// drawing of its cells. Memo1 lies over the current cell and what is typed into it goes into the cell when it loses
// the focus or closes; rows move as the user drags them by their "№" cell.
#pragma once

#include "text/case_change.h"
#include "text/editor_table.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <string>

class QPlainTextEdit;

namespace orlamo {

namespace ui {
class EditorTableModel;
}

// Paints a table cell: its row's background (money green for the selected cell), the text in black with word
// wrap; the "№" column in the grid's fixed colour. A cell whose text does not fit asks through Grow for its row
// to be made taller (up to 200 px) or its column wider; rows and columns never shrink.
class EditorCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EditorCellDelegate(QTableView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The size a cell needs for its text with word wrap at the cell's width (wider when one word is wider).
    static QSize Needed(const QFont& font, const QString& text, int cellWidth);

signals:
    void Grow(int row, int column);

private:
    QTableView* view_;
};

class EditorGrid : public QTableView {
    Q_OBJECT
public:
    // The grid and Memo1 write in the font given.
    EditorGrid(const QFont& font, QWidget* parent);

    ui::EditorTableModel& Model() { return *model_; }
    const ui::EditorTableModel& Model() const { return *model_; }
    // A new table in the grid, every row at the default height again.
    void ShowTable(text::EditorTable table);
    // ShowTable for a table rebuilt from the one shown (undo, abbreviation, duplicates, auto-replace): the current
    // row and column stay, clamped to the new size, so what follows (save, copy, print) keeps the user's column.
    void RebuildTable(text::EditorTable table);
    // The cursor on `row`'s full title, the row scrolled to the middle (a row opened from a search).
    void ShowRow(int row);
    // The column of the cursor (the date column while there is none); it chooses the output line form.
    int CurrentColumn() const;

    // The table's undo copy: a single row while no copy exists. It belongs to one load: every load forgets it.
    text::EditorTable SGUndo;
    void ForgetUndoCopy();
    // Puts the undo copy back under the table's own headers; false (nothing changes) while there is none.
    bool RestoreUndoCopy();

    // Closes Memo1; an edit in progress goes into its cell first.
    void CloseMemo1();
    // Closes Memo1 and forgets what was typed into it.
    void DropMemo1Edit();
    // Closes Memo1, forgets its edit and empties it.
    void ClearMemo1();

    // The editing operations of the table view.
    void ChangeCaseInMemo1(text::CaseChange change); // of Memo1's selection
    std::string CopyText();                          // the rows in the line form of the cursor's column
    void InsertRow();                                // below the cursor's row, the cursor on the new row's time
    void DeleteRow();                                // the cursor's row; the only row is emptied instead
    void ClearAll();                                 // every cell empty, the row count kept

signals:
    // The pop-up menu is asked for over the grid or over Memo1 (in global coordinates).
    void MenuRequested(const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // In-place editing: Memo1 over a cell, back into the table on focus loss.
    void PlaceMemo1(const QModelIndex& index);
    void Memo1Exit();
    // Memo1 around a change of the table's rows: closed before the change, so that it never stays over a row
    // that has moved or gone; its edit goes into its row after the change if the row is still there.
    void RowsChanging();
    void RowsChanged();
    // Sizes the cell's row and column for its text as it is now (the request may be older than the table).
    void GrowCell(int row, int column);
    // The design widths, with "Канал" wide enough for every channel name on one line; the two title columns, which
    // wrap their text anyway, give up what the columns then need beyond the grid's width.
    void FitColumns();

    ui::EditorTableModel* model_;
    QPlainTextEdit* Memo1;
    EditorCellDelegate* CellDelegate;
    int memoRow_ = -1; // the table row and column Memo1 edits
    int memoColumn_ = -1;
    bool rowsChanging_ = false;         // between the start and the end of a change of the table's rows
    QPersistentModelIndex pendingCell_; // the cell whose edit waits for the end of that change
    std::string pendingText_;
};

} // namespace orlamo
