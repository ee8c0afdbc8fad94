// TAutoReplace: the editor of auto-replace categories. The grid is edited freely; the store changes only by
// "Сохранить" (the category replaced by the grid's rows in grid order), "Нов. кат." and deleting the last row
// (which deletes the whole category). What it needs of the main window comes in an AutoReplaceContext.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace orlamo {

namespace store {
class Transaction;
}

class CategoryGridModel;

struct AutoReplaceContext {
    store::Transaction* transaction = nullptr; // the store's single transaction
    std::string exePath;                       // the running executable: nothing is loaded when it is "new.exe"
    QWidget* centreOn = nullptr;               // the window is centred on this one when shown
};

class TAutoReplace : public QDialog {
    Q_OBJECT
public:
    explicit TAutoReplace(QWidget* parent = nullptr);

    void SetContext(AutoReplaceContext context) { context_ = std::move(context); }
    CategoryGridModel& GridModel() { return *model_; }

    // Handlers, named as the original's.
    void FormShow();
    void LoadCategory(); // ComboBox1's text changed
    void SaveButtonClick();
    void SpeedButton1Click();
    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn1Click();

    QToolButton* SaveButton;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QToolButton* SpeedButton1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    QTableView* StringGrid1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <class F> void Guarded(F&& handler);
    store::Transaction& Tx() const;
    std::string CategoryText() const;
    int CurrentGridRow() const; // model row of the grid's cursor (0 when none)
    void FillCategoryList();

    AutoReplaceContext context_;
    CategoryGridModel* model_;
};

} // namespace orlamo
