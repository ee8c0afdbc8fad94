// TAutoReplace: the editor of auto-replace categories. The grid is edited freely; the store changes only by
// "Сохранить" (the category replaced by the grid's rows in grid order), "Нов. кат." and deleting the last row
// (which deletes the whole category), and each of them only while the category is as the window loaded it: when
// another desk has changed it meanwhile the window says so and shows it as it is now. What it needs of the main
// window comes in an AutoReplaceContext.
#pragma once

#include "rules/core/category_store.h"

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace orlamo {

namespace store {
class Database;
class Transaction;
} // namespace store

class CategoryGridModel;

struct AutoReplaceContext {
    store::Database* database = nullptr;       // the store's connection (each write takes a transaction of its own)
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
    store::Database& Db() const;
    store::Transaction& Tx() const;
    std::string CategoryText() const;
    int CurrentGridRow() const; // model row of the grid's cursor (0 when none)
    void FillCategoryList();
    void ShowCategory(const std::string& name); // the list read again, `name` in the box and its pairs loaded
    // The category in the box as loaded (loaded again when the box's text has changed since).
    const rules::CategoryRead& Loaded();
    // Another desk changed the category meanwhile: says so and shows what the store holds now. False when nothing
    // changed (the write was made).
    bool TellChangedElsewhere(rules::ChangedElsewhere change);

    AutoReplaceContext context_;
    CategoryGridModel* model_;
    rules::CategoryRead loaded_; // what the grid was last loaded with
};

} // namespace orlamo
