// TSearchForm: the search of titles ("Поиск", Ctrl+F in the main window). The text, the range of broadcast days
// (the list's date and the six after it when the window opens) and, when chosen, a page whose channels alone are
// searched; the hits as date, channel, time and title. Opening a hit (double click, Enter) hands it to the main
// window, which opens its programme at its row.
#pragma once

#include "list/core/title_search.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orlamo {

namespace store {
class Transaction;
}

struct SearchContext {
    store::Transaction* tx = nullptr;
    store::Date listDate;                                // the list's date: the range starts there
    std::function<void(const list::SearchHit&)> openHit; // opens the hit's programme at its row
};

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* parent = nullptr);

    // A new range from the list's date, the pages read anew; the text and the hits of the last search stay.
    void SetContext(SearchContext context);
    // "Найти": the hits of the text, range and page chosen.
    void SearchStartClick();
    // The hit of the current result row opened (nothing when none is current).
    void OpenCurrentHit();
    const std::vector<list::SearchHit>& Hits() const { return hits_; }

private:
    SearchContext context_;
    std::vector<list::SearchHit> hits_;
    QLineEdit* SearchText;
    QDateEdit* SearchFrom;
    QDateEdit* SearchTo;
    QComboBox* SearchPage;
    QPushButton* SearchStart;
    QTableWidget* SearchResults;
    QLabel* SearchCount;
};

} // namespace orlamo
