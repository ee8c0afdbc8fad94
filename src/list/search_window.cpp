// TSearchForm: the request gathered from the controls, the core's hits shown as rows, a row opened.
#include "list/search_window.h"

#include "list/core/pages.h"
#include "platform/civil_date.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace orlamo {

namespace {

// A day that is no calendar date becomes an invalid QDate, which a date edit's setDate ignores,
// leaving the date it showed.
QDate ToQDate(const store::Date& d) {
    return QDate(d.y, d.m, d.d);
}

store::Date FromQDate(const QDate& d) {
    return {d.year(), d.month(), d.day()};
}

// Enter on a result row opens it, as a double click does.
class EnterOpens : public QObject {
public:
    // The parent owns the filter, so it lives as long as the widget it is created for; `open` must
    // stay callable for that long.
    EnterOpens(QObject* parent, std::function<void()> open) : QObject(parent), open_(std::move(open)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        open_();
        // Consuming the key matters: passed on, Enter would reach the dialog and press its default
        // button, starting a new search instead of opening the row.
        return true;
    }

private:
    std::function<void()> open_;
};

} // namespace

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Поиск"));
    resize(760, 480);
    auto* grid = new QGridLayout(this);

    SearchText = ui::Named(new QLineEdit(this), "SearchText");
    SearchText->setToolTip(QStringLiteral("Часть названия передачи: строчные и прописные буквы не различаются, "
                                          "«ё» ищется и как «е»"));
    SearchFrom = ui::Named(new QDateEdit(this), "SearchFrom");
    SearchTo = ui::Named(new QDateEdit(this), "SearchTo");
    for (QDateEdit* edit : {SearchFrom, SearchTo}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
    }
    SearchPage = ui::Named(new QComboBox(this), "SearchPage");
    // The box is still empty here, its pages come with SetContext, so room for 18 characters is
    // reserved in advance.
    SearchPage->setMinimumContentsLength(18);
    SearchStart = ui::Named(new QPushButton(QStringLiteral("&Найти"), this), "SearchStart");
    SearchStart->setDefault(true);
    SearchResults = ui::Named(new QTableWidget(0, 4, this), "SearchResults");
    SearchResults->setHorizontalHeaderLabels(
        {QStringLiteral("Дата"), QStringLiteral("Канал"), QStringLiteral("Время"), QStringLiteral("Название")});
    // Without this a double click would also open a cell editor over the row being opened.
    SearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    SearchResults->setSelectionMode(QAbstractItemView::SingleSelection);
    SearchResults->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    SearchResults->verticalHeader()->hide();
    SearchResults->setToolTip(QStringLiteral("Двойной щелчок или Enter открывает программу на этой строке"));
    SearchCount = ui::Named(new QLabel(this), "SearchCount");

    // The buddy makes the label's "&" letter an Alt shortcut that moves the focus to the control.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Текст:"), SearchText), 0, 0);
    grid->addWidget(SearchText, 0, 1, 1, 5);
    grid->addWidget(SearchStart, 0, 6);
    grid->addWidget(label(QStringLiteral("&С:"), SearchFrom), 1, 0);
    grid->addWidget(SearchFrom, 1, 1);
    grid->addWidget(label(QStringLiteral("&по:"), SearchTo), 1, 2);
    grid->addWidget(SearchTo, 1, 3);
    grid->addWidget(label(QStringLiteral("По&лоса:"), SearchPage), 1, 4);
    grid->addWidget(SearchPage, 1, 5, 1, 2);
    grid->addWidget(SearchResults, 2, 0, 1, 7);
    grid->addWidget(SearchCount, 3, 0, 1, 7);
    grid->setColumnStretch(5, 1);

    // SearchStartClick catches nothing itself, so only the button's path is guarded; a direct
    // caller gets whatever the store calls throw.
    connect(SearchStart, &QPushButton::clicked, this,
            [this] { ui::Messages::RunGuarded([this] { SearchStartClick(); }, this); });
    connect(SearchResults, &QTableWidget::cellDoubleClicked, this, [this] { OpenCurrentHit(); });
    SearchResults->installEventFilter(new EnterOpens(SearchResults, [this] { OpenCurrentHit(); }));
}

// Until this has supplied a transaction, SearchStartClick returns at once. Hits kept from an
// earlier search are opened through the new context's openHit.
void TSearchForm::SetContext(SearchContext context) {
    context_ = std::move(context);
    SearchFrom->setDate(ToQDate(context_.listDate));
    // Both ends count, so +6 gives seven days. Adding to the day number carries over month and
    // year ends: 28.12.2023 gives 03.01.2024.
    SearchTo->setDate(ToQDate(platform::CivilFromDays(platform::DaysFromCivil(context_.listDate) + 6)));
    SearchPage->clear();
    // Must stay the first item: SearchStartClick takes index 0 as no restriction. Added to a
    // cleared box it also becomes the current one, so an earlier page choice is dropped.
    SearchPage->addItem(QStringLiteral("все каналы"));
    if (context_.tx)
        for (const list::Page& page : list::ReadPages(*context_.tx))
            SearchPage->addItem(ui::FromCp1251(page.name));
}

void TSearchForm::SearchStartClick() {
    if (!context_.tx) return;
    list::SearchRequest request;
    request.text = ui::ToCp1251(SearchText->text());
    request.from = FromQDate(SearchFrom->date());
    request.to = FromQDate(SearchTo->date());
    // Index 0 is all channels, and an empty box gives -1; both leave the request's channels at
    // their default. A chosen page is read again by its shown name, so its channels are those
    // stored now, not those at SetContext.
    if (SearchPage->currentIndex() > 0) {
        if (const auto page = list::ReadPage(*context_.tx, ui::ToCp1251(SearchPage->currentText())))
            request.channels = page->channels;
    }
    // Assigned before the table is touched: if the search throws, the old hits and the old rows
    // still match. Row r shows hits_[r], a pairing OpenCurrentHit relies on, so the table must not
    // be sorted on its own.
    hits_ = list::FindTitles(*context_.tx, request);
    // Going through zero rows drops the old items and the current cell, so no selection carries
    // over from the last search.
    SearchResults->setRowCount(0);
    SearchResults->setRowCount(static_cast<int>(hits_.size()));
    for (int r = 0; r < static_cast<int>(hits_.size()); ++r) {
        const list::SearchHit& hit = hits_[static_cast<std::size_t>(r)];
        // The order must follow the header labels set in the constructor. These texts are
        // Windows-1251 and are decoded for display below.
        const std::string cells[] = {platform::FormatDate(hit.day), hit.chenelId, hit.time, hit.title};
        for (int c = 0; c < 4; ++c)
            SearchResults->setItem(r, c, new QTableWidgetItem(ui::FromCp1251(cells[c])));
    }
    // The title column is left out because it stretches over the remaining width.
    for (int c = 0; c < 3; ++c)
        SearchResults->resizeColumnToContents(c);
    SearchCount->setText(QStringLiteral("Найдено: %1").arg(hits_.size()));
    // With the first hit current, Enter in the table opens it without a row being picked first.
    if (!hits_.empty()) SearchResults->setCurrentCell(0, 0);
}

void TSearchForm::OpenCurrentHit() {
    const int row = SearchResults->currentRow();
    // The current row is -1 when nothing is selected, as after a search without hits. An unset
    // openHit is checked too, since calling an empty std::function throws.
    if (row < 0 || row >= static_cast<int>(hits_.size()) || !context_.openHit) return;
    // A copy, not a reference: the callback may lead to another search that replaces hits_ while
    // the hit is still in use.
    const list::SearchHit hit = hits_[static_cast<std::size_t>(row)];
    ui::Messages::RunGuarded([&] { context_.openHit(hit); }, this);
}

} // namespace orlamo
