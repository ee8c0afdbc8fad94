// TChenelTab: the editor window of one programme or a day gluing. Two views of the same content, the text view
// RichMemo and the table view StringGrid1 with its in-place editor Memo1; exactly one of them is visible. What it
// needs of the main window comes in an EditorContext; every show loads, every close releases.
#pragma once

#include "editor/core/programme_load.h"
#include "text/abbreviation.h"
#include "text/editor_table.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QToolButton;

namespace orlamo {

class TReplaceForm;
namespace store {
class Transaction;
}
namespace ui {
class EditorTableModel;
}

// What the editor reads of the main window; texts are Windows-1251.
struct EditorContext {
    store::Transaction* tx = nullptr;                           // the store's single transaction
    std::function<editor::CurrentProgramme()> currentProgramme; // the list's current row
    std::function<std::string()> listDateText;                  // the text of the list's date list
    std::function<bool()> shiftTime;                            // ShiftTime checked
    std::array<std::string, 8> dayName;                         // 1..7, Monday first
    std::array<std::string, 13> monthName;                      // 1..12, genitive
    std::function<int()> fileFormat;                            // 0 TXT, 1 RTF, 2 DOS
    std::string* keyboardLayout = nullptr;                      // the main window's KeyboardLayout
    std::function<void()> refreshListRow;                       // re-reads the list's current row
    QWidget* centreOn = nullptr;                                // the window is centred on this one
    TReplaceForm* replaceForm = nullptr;                        // the find-and-replace dialog, kept between uses
    std::function<void()> editCategories;                       // the auto-replace category editor, modal
    std::function<void()> editAbbrevRules;                      // the abbreviation rules editor, modal
};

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

class TChenelTab : public QDialog {
    Q_OBJECT
public:
    explicit TChenelTab(QWidget* parent = nullptr);
    ~TChenelTab() override;

    void SetContext(EditorContext context);
    const EditorContext& Context() const { return context_; }

    // Prepares a show: the mode (Panel1 shown for day gluing), the caption and the save dialog's default name.
    void Prepare(bool gluing, const std::string& title);
    // Opens the list's current programme and waits until the window closes.
    void OpenProgramme(const std::string& title);
    // Opens day gluing without waiting; an editor already open is only brought to the front.
    void OpenGluing(const std::string& title);
    bool GluingMode() const { return gluing_; }
    QString SaveDialogName() const { return saveDialogName_; }

    // The table view's content and its undo copy (a single row while no copy exists). Both undo copies, this one
    // and UndoText, belong to one load: every load forgets them.
    ui::EditorTableModel& Table() { return *model_; }
    text::EditorTable SGUndo;
    // The text view's content as bytes (CR LF between lines) and its replacement.
    std::string RichMemoText() const;
    void SetRichMemoText(const std::string& text);
    // The text view's lines as the control holds them (none when it is empty).
    std::vector<std::string> RichMemoLines() const;
    void SetRichMemoLines(const std::vector<std::string>& lines);
    bool TableViewShown() const;

    // Prints to this PDF file instead of the default printer (tests); an empty name prints normally.
    static void SetPrintFileForTests(const QString& fileName);

    // Handlers, named as the window's own.
    void FormShow();
    void FormClose();
    void N7Click();
    void N12Click();
    void SpeedButton8Click();
    void SysButtonClick();
    void N4Click();
    void CheckBox3Click();
    void SpeedButton3Click();
    void SpeedButton7Click();
    void XML1Click();
    void ChangeCaseClick(int change); // text::CaseChange
    void N8Click();
    void N10Click();
    void N11Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton6Click();
    // The text tools.
    void SpeedButton2Click();
    void N15Click();
    void SpeedButton1Click();
    void SokrStartClick();
    void N13Click();
    void N14Click();
    void BtnGroupDublClick();
    void Memo1Exit();

    // Private fields of the window.
    std::vector<std::int64_t> GlueKeys;
    int SokrCount = 0;
    std::vector<text::AbbrevRule> SokrRules; // SP_TYPE, FIND_TYPE, DEYSTVIE, ZONE_FIND in ascending PRIOR
    std::string UndoText;

    // Controls, named as the components.
    QWidget* Panel1;
    QToolButton* SpeedButton3;
    QListWidget* CheckListBox1;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QCheckBox* CheckBox3;
    QGroupBox* GroupBox1;
    QToolBar* TextBar;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButton10;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton8;
    QToolButton* SysButton;
    QComboBox* ComboBox1;
    QToolButton* SpeedButton2;
    QToolButton* BtnGroupDubl;
    QToolButton* SokrStart;
    QFrame* ToolButton10; // the separators before BtnGroupDubl and SokrStart, shown and hidden with them
    QFrame* ToolButton13;
    QPlainTextEdit* RichMemo;
    QTableView* StringGrid1;
    QPlainTextEdit* Memo1;
    EditorCellDelegate* CellDelegate;
    QMenu* PopupMenu1;
    QAction* N8;
    QAction* N4;
    QAction* N10;
    QAction* N11;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N5;
    QMenuBar* MainMenu1;
    QAction* N7;
    QAction* N12;
    QAction* N13;
    QAction* XML1;
    QAction* N15;
    QAction* N14;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc does not close the window (its close button does): the controls keep the key for themselves.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildToolBar();
    void BuildMenus();
    void BuildGluingPanel();
    // Runs a handler; an error that escapes it is shown by the standard error display.
    void Guarded(const std::function<void()>& handler);
    store::Transaction& Tx() const;

    // View switching: the table view with SokrStart and BtnGroupDubl, or the text view without them.
    void ShowTableView();
    void ShowTextView();
    // The column of the table's cursor (the date column while there is none); it chooses the output line form.
    int CurrentColumn() const;
    // In-place editing: Memo1 over a cell, back into the table on focus loss.
    void PlaceMemo1(const QModelIndex& index);
    // Closes Memo1 and forgets what was typed into it.
    void DropMemo1Edit();
    // Memo1 around a change of the table's rows: closed before the change, so that it never stays over a row
    // that has moved or gone; its edit goes into its row after the change if the row is still there.
    void RowsChanging();
    void RowsChanged();
    void ForgetUndoCopies();
    // Sizes the cell's row and column for its text as it is now (the request may be older than the table).
    void GrowCell(int row, int column);
    // A new table in the grid, every row at the default height again.
    void ShowTable(text::EditorTable table);
    void FillGluingChoices();

    EditorContext context_;
    ui::EditorTableModel* model_;
    bool gluing_ = false;
    QString saveDialogName_;
    std::string gluingDate_; // the list's date the channel and day choices were filled for
    int memoRow_ = -1;       // the table row and column Memo1 edits
    int memoColumn_ = -1;
    bool rowsChanging_ = false;         // between the start and the end of a change of the table's rows
    QPersistentModelIndex pendingCell_; // the cell whose edit waits for the end of that change
    std::string pendingText_;
};

} // namespace orlamo
