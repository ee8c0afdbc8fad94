// TSokrTable: the editor of abbreviation rules. Lists, searches and sorts the rules, lets the user edit them in
// place (a row is stored when the cursor leaves it, and refused while it lacks FIND_TYPE or PRIOR), inserts after
// the current rule with renumbering, moves a rule chosen by two double clicks, deletes, and restores the
// service's standard rules. A write that finds the rules changed at another desk writes nothing: the window says so
// and shows them as they are now. What it needs of the main window comes in a SokrTableContext.
#pragma once

#include "rules/core/rule_list.h"

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace orlamo {

namespace store {
class Database;
class Transaction;
} // namespace store
namespace net {
class TConnectHTTP;
}

class RuleListModel;

struct SokrTableContext {
    store::Database* database = nullptr;       // the store's connection (the restore's script and each write run on it)
    store::Transaction* transaction = nullptr; // the store's single transaction
    net::TConnectHTTP* http = nullptr;         // the main window's exchange object
    std::string exePath;                       // the running executable: nothing is loaded when it is "new.exe"
    QWidget* centreOn = nullptr;               // the window is centred on this one when shown
};

class TSokrTable : public QDialog {
    Q_OBJECT
public:
    explicit TSokrTable(QWidget* parent = nullptr);
    ~TSokrTable() override;

    void SetContext(SokrTableContext context);
    rules::RuleList& List() { return list_; }
    RuleListModel& Model() { return *model_; }

    // Handlers, named as the original's.
    void FormShow();
    void Search(); // SqlFind, ComboBox1 or SortCombo changed
    void SpeedButton1Click();
    void SpeedButton2Click();
    void InsertButtonClick();
    void DBGrid1DblClick(int row);
    void BitBtn1Click();
    void DeleteButtonClick();
    void CancelButtonClick();
    void SpeedButton3Click();
    // Closing: the pending row is stored first; while it lacks a required value the window stays open.
    void reject() override;
    // Stores the pending row, if any; false (with the refusal shown) when it lacks a required value.
    bool PostPending();

    QToolButton* SpeedButton1;
    QLabel* Label2;
    QLineEdit* SqlFind;
    QLabel* Label3;
    QComboBox* ComboBox1;
    QLabel* Label4;
    QComboBox* SortCombo;
    QToolButton* SpeedButton2;
    QPushButton* InsertButton;
    QLabel* StaticText1;
    QLineEdit* Edit1;
    QLabel* StaticText2;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* DeleteButton;
    QPushButton* CancelButton;
    QPushButton* SpeedButton3;
    QTableView* DBGrid1;
    QLabel* Label1;
    QLabel* Label5;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F> void Guarded(F&& handler);
    store::Transaction& Tx() const;
    void Tell(const QString& text);
    // A row without its find text or number stays in edit and current; says which field is missing. False when
    // the result is no such refusal. A row refused because the rules were changed elsewhere is dropped instead.
    bool RefusedRow(rules::RuleList::PostResult r);
    void TellChangedElsewhere();
    void ShowCurrent(); // puts the grid's cursor on the list's current row
    void ShowMoveFields();
    void CurrentRowChanged(int current, int previous);
    bool CloseList(); // false when a pending row cannot be stored

    SokrTableContext context_;
    rules::RuleList list_;
    rules::MoveSelection selection_;
    RuleListModel* model_;
    rules::RuleColumn searchColumn_ = rules::RuleColumn::FindType;
    rules::RuleColumn sortColumn_ = rules::RuleColumn::Prior;
    bool moving_ = false; // the window itself moves the cursor
};

} // namespace orlamo
