// TSokrTable: controls, the search, the pending row stored when the cursor leaves it, insert, move, delete,
// cancel and restore. The rule work itself is rules::RuleList's; this file turns widget state into its calls.
#include "rules/sokr_table_window.h"

#include "net/connect_http.h"
#include "platform/exe_path.h"
#include "rules/rule_models.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"
#include "ui/window_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace orlamo {

namespace {

using rules::RuleField;
using rules::RuleList;

// Drives the rule window: user actions reach a handler, the handler changes the RuleList inside
// the model's Change(), and ShowCurrent puts the view's cursor back, since a model reset loses it.
// An edited row stays pending in the list until PostPending stores it; searching, moving and
// closing attempt that first and hold back when the row is refused. Handlers that touch the list
// run inside Guarded, which brings the view back in line with the list after a failure. SetContext
// must supply the store before the window can show rules.
int MaxLength(int column) {
    switch (static_cast<RuleField>(column)) {
    case RuleField::FindType:
        return 100;
    case RuleField::SpType:
        return 255;
    case RuleField::ZoneFind:
    case RuleField::Deystvie:
        return 1;
    case RuleField::Prior:
        return 11;
    }
    return 0;
}

// The order must match RuleColumn, because Search casts an item's position to that enum. Both
// drop-downs use this list.
const QStringList& SearchItems() {
    static const QStringList items = {QStringLiteral("Типу передачи"), QStringLiteral("Присваиваему типу"),
                                      QStringLiteral("Приоритету")};
    return items;
}

} // namespace

TSokrTable::TSokrTable(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SokrTable"));
    setWindowTitle(QStringLiteral("Данные для сокращенного варианта."));

    SpeedButton1 = ui::Named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui::SetShortcut(SpeedButton1, QKeySequence(Qt::Key_F5), QStringLiteral("Перечитать правила"));
    Label2 = ui::Named(new QLabel(QStringLiteral("Поиск : "), this), "Label2");
    SqlFind = ui::Named(new QLineEdit(this), "SqlFind");
    Label2->setBuddy(SqlFind);
    Label3 = ui::Named(new QLabel(QStringLiteral("  по "), this), "Label3");
    ComboBox1 = ui::Named(new QComboBox(this), "ComboBox1");
    Label4 = ui::Named(new QLabel(QStringLiteral("Сортировать по :"), this), "Label4");
    SortCombo = ui::Named(new QComboBox(this), "SortCombo");
    for (QComboBox* c : {ComboBox1, SortCombo}) {
        // The drop-downs accept typing, but NoInsert keeps typed text out of their items; Search
        // acts only on text equal to an item.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(SearchItems());
        c->setMinimumWidth(150);
    }
    Label3->setBuddy(ComboBox1);
    Label4->setBuddy(SortCombo);
    // The starting choices equal the defaults of RuleSearch: search in FIND_TYPE, sort by PRIOR.
    ComboBox1->setCurrentIndex(0);
    SortCombo->setCurrentIndex(2);
    SpeedButton2 = ui::Named(new QToolButton(this), "SpeedButton2");
    SpeedButton2->setText(QStringLiteral("Упо&рядочить"));

    InsertButton = ui::Named(new QPushButton(QStringLiteral("&Вставить строку"), this), "InsertButton");
    StaticText1 = ui::Named(new QLabel(QStringLiteral("Переместить №"), this), "StaticText1");
    Edit1 = ui::Named(new QLineEdit(this), "Edit1");
    StaticText2 = ui::Named(new QLabel(QStringLiteral("После №"), this), "StaticText2");
    Edit2 = ui::Named(new QLineEdit(this), "Edit2");
    // These fields are only filled by ShowMoveFields, after the user double-clicks rows in the
    // grid.
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setReadOnly(true);
        e->setFixedWidth(60);
    }
    BitBtn1 = ui::Named(new QPushButton(QStringLiteral("Вы&полнить"), this), "BitBtn1");
    DeleteButton = ui::Named(new QPushButton(QStringLiteral("&Удалить"), this), "DeleteButton");
    CancelButton = ui::Named(new QPushButton(QStringLiteral("&Отменить"), this), "CancelButton");
    SpeedButton3 = ui::Named(new QPushButton(QStringLiteral("Во&сстановить"), this), "SpeedButton3");
    SpeedButton3->setToolTip(QStringLiteral("Загружается стандартная база макросов сокращенного варианта."));
    QPalette red = SpeedButton3->palette();
    red.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    SpeedButton3->setPalette(red);
    // Otherwise Enter in the search field could press one of these buttons.
    for (QPushButton* b : {InsertButton, BitBtn1, DeleteButton, CancelButton, SpeedButton3})
        b->setAutoDefault(false);

    model_ = new RuleListModel(list_, this);
    DBGrid1 = ui::Named(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setItemDelegate(new CellDelegate(MaxLength, DBGrid1));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed); // a double click chooses the move
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(static_cast<int>(RuleField::Prior), 64);
    DBGrid1->setColumnWidth(static_cast<int>(RuleField::FindType), 239);
    DBGrid1->setColumnWidth(static_cast<int>(RuleField::SpType), 140);
    DBGrid1->resizeColumnToContents(static_cast<int>(RuleField::ZoneFind));
    // Lets eventFilter handle Insert, Ctrl+Delete and Escape before the grid does.
    DBGrid1->installEventFilter(this);

    Label1 =
        ui::Named(new QLabel(QStringLiteral("Зона поиска:  (0) - Текст вне кавычек;   (1) - Только в кавычках;   (2) "
                                            "- во всей строке."),
                             this),
                  "Label1");
    Label5 =
        ui::Named(new QLabel(QStringLiteral("Действия:  (D) - найти и удалить;  (N) - оставить только тип передачи;  "
                                            "(\") - удалить кавычки из названия"),
                             this),
                  "Label5");

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(SpeedButton1);
    searchRow->addWidget(Label2);
    searchRow->addWidget(SqlFind, 1);
    searchRow->addWidget(Label3);
    searchRow->addWidget(ComboBox1);
    searchRow->addWidget(Label4);
    searchRow->addWidget(SortCombo);
    searchRow->addWidget(SpeedButton2);

    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(InsertButton);
    actionRow->addSpacing(12);
    actionRow->addWidget(StaticText1);
    actionRow->addWidget(Edit1);
    actionRow->addWidget(StaticText2);
    actionRow->addWidget(Edit2);
    actionRow->addWidget(BitBtn1);
    actionRow->addSpacing(12);
    actionRow->addWidget(DeleteButton);
    actionRow->addWidget(CancelButton);
    actionRow->addStretch();
    actionRow->addWidget(SpeedButton3);

    auto* top = new QVBoxLayout(this);
    top->addLayout(searchRow);
    top->addLayout(actionRow);
    top->addWidget(DBGrid1, 1);
    top->addWidget(Label1);
    top->addWidget(Label5);
    resize(860, 560);
    ui::SetTabOrder({SpeedButton1, SqlFind, ComboBox1, SortCombo, SpeedButton2, InsertButton, Edit1, Edit2, BitBtn1,
                     DeleteButton, CancelButton, SpeedButton3, DBGrid1});

    // The signals are connected last, so filling the drop-downs above does not start searches.
    // From here on each change of the search text runs one.
    connect(SqlFind, &QLineEdit::textChanged, this, [this] { Guarded([this] { Search(); }); });
    for (QComboBox* c : {ComboBox1, SortCombo}) {
        // Picking an item can emit both signals and so search twice; the text signal is needed for
        // item names that are typed in.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { Search(); }); });
        connect(c, &QComboBox::editTextChanged, this, [this] { Guarded([this] { Search(); }); });
    }
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(InsertButton, &QPushButton::clicked, this, [this] { Guarded([this] { InsertButtonClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { Guarded([this] { CancelButtonClick(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { Guarded([this] { SpeedButton3Click(); }); });
    connect(DBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded([this, index] { DBGrid1DblClick(index.row()); }); });
    // setModel() gives the view a new selection model, so this connection has to come after it. No
    // row is passed on as -1.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                CurrentRowChanged(current.isValid() ? current.row() : -1, previous.isValid() ? previous.row() : -1);
            });
}

TSokrTable::~TSokrTable() = default;

// The list is bound only when both the database and the transaction are there. Call this before
// showing the window, since without a transaction Search returns at once.
void TSokrTable::SetContext(SokrTableContext context) {
    context_ = std::move(context);
    if (context_.database && context_.transaction) list_.Bind(*context_.database, *context_.transaction);
}

// When RunGuarded returns false the handler may have stopped halfway. The empty Change resets the
// model, so the view rereads whatever the list now holds, and ShowCurrent restores the cursor.
template <class F> void TSokrTable::Guarded(F&& handler) {
    if (ui::Messages::RunGuarded(handler, this)) return;
    model_->Change([] {}); // show the list as it is now
    ShowCurrent();
}

store::Transaction& TSokrTable::Tx() const {
    if (!context_.transaction) throw std::logic_error("the rules editor has no store");
    return *context_.transaction;
}

void TSokrTable::Tell(const QString& text) {
    ui::Messages::ShowQ(text, ui::kApplicationTitle, ui::Buttons::Ok, ui::Icon::None, this);
}

void TSokrTable::TellChangedElsewhere() {
    ui::Messages::ShowQ(QStringLiteral("Макросы сокращённого варианта были изменены на другом рабочем месте. Ничего не "
                                       "записано; показано то, что сохранено сейчас. Внесите изменения ещё раз."),
                        ui::kChangedElsewhereCaption, ui::Buttons::Ok, ui::Icon::Warning, this);
}

// moving_ makes CurrentRowChanged ignore the cursor changes made here; otherwise they could be
// taken for the user leaving the pending row. The column is kept if there is a current cell; after
// a model reset there is none and column 1 is used.
void TSokrTable::ShowCurrent() {
    moving_ = true;
    const int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 1;
    if (list_.Current() >= 0)
        DBGrid1->setCurrentIndex(model_->index(list_.Current(), column));
    else
        DBGrid1->setCurrentIndex({});
    moving_ = false;
}

void TSokrTable::ShowMoveFields() {
    Edit1->setText(ui::FromCp1251(selection_.Edit1()));
    Edit2->setText(ui::FromCp1251(selection_.Edit2()));
    // The source rule is read only once its number is filled in; an empty optional removes the
    // bold mark.
    model_->SetMarkedId(selection_.Edit1().empty() ? std::nullopt : std::optional(selection_.Source().id));
}

// Follows the user's cursor and notices when it leaves the pending row: with row 4 pending, going
// from 4 to 5 queues a post, going from 2 to 3 does not. Posting resets the model, which must not
// happen while the selection model is still sending this signal, hence the queued call.
void TSokrTable::CurrentRowChanged(int current, int previous) {
    if (moving_) return;
    const bool leavingPending = list_.Pending() && previous == list_.PendingRow() && current != previous;
    if (current >= 0) list_.SetCurrent(current);
    // The row is stored once the view has finished moving the cursor.
    if (leavingPending)
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { PostPending(); }); }, Qt::QueuedConnection);
}

// Returns true when the row was not stored and the user has been told why. Other results give
// false and the caller carries on.
bool TSokrTable::RefusedRow(RuleList::PostResult r) {
    if (r == RuleList::PostResult::ChangedElsewhere) {
        ShowCurrent();
        TellChangedElsewhere();
        return true;
    }
    if (r != RuleList::PostResult::MissingFindType && r != RuleList::PostResult::MissingPrior &&
        r != RuleList::PostResult::TooLong)
        return false;
    // The cursor returns to the refused row before the message appears, so the user sees which row
    // is meant and can correct it.
    list_.SetCurrent(list_.PendingRow());
    ShowCurrent();
    if (r == RuleList::PostResult::MissingFindType) {
        Tell(QStringLiteral("Правило не сохранено: заполните поле \"Найти текст.\"."));
    } else if (r == RuleList::PostResult::MissingPrior) {
        Tell(QStringLiteral("Правило не сохранено: заполните поле \"Номер\"."));
    } else if (const auto overlong = RuleList::FirstOverlongField(list_.Rule(list_.PendingRow()))) {
        const int column = static_cast<int>(overlong->field);
        // The field name comes from the model's heading, so the message uses the same words as the
        // grid.
        Tell(QStringLiteral("Правило не сохранено: поле \"%1\" длиннее %2 знаков. Сократите текст.")
                 .arg(model_->headerData(column, Qt::Horizontal).toString())
                 .arg(overlong->limit));
        // Puts the cursor in the overlong cell, since ShowCurrent does not choose the column by
        // the error.
        DBGrid1->setCurrentIndex(model_->index(list_.PendingRow(), column));
    }
    return true;
}

// True means that nothing is left in the way: no row was pending, or it was stored. False means
// that the user has already seen the reason, so callers just stop. Post works on the store and may
// fail with an error, so calls belong inside Guarded.
bool TSokrTable::PostPending() {
    if (!list_.Pending()) return true;
    const RuleList::PostResult r = model_->Change([this] { return list_.Post(); });
    if (RefusedRow(r)) return false;
    ShowCurrent();
    return true;
}

void TSokrTable::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not opened
    // Centres the window on the given one. With that centre at (800, 450) and this window 860 by
    // 560, rect().center() is (429, 279) and the top left corner goes to (371, 171).
    if (context_.centreOn) move(context_.centreOn->geometry().center() - rect().center());
    ShowMoveFields(); // the move fields outlive closing the window
    Guarded([this] { FormShow(); });
}

// If the program path contains the update file name, opening the window runs no search and the
// list is not opened here.
void TSokrTable::FormShow() {
    if (context_.exePath.find(platform::kUpdateFileName) != std::string::npos) return;
    Search();
}

void TSokrTable::Search() {
    if (!context_.transaction) return; // nothing to search before the window has its store
    // Text that is no item, such as a half-typed name, gives -1 and leaves the last valid column
    // in force. The sort column below works the same way.
    if (const int i = SearchItems().indexOf(ComboBox1->currentText()); i >= 0)
        searchColumn_ = static_cast<rules::RuleColumn>(i);
    if (const int i = SearchItems().indexOf(SortCombo->currentText()); i >= 0)
        sortColumn_ = static_cast<rules::RuleColumn>(i);
    PostPending();
    // Pending is tested instead of PostPending's result: a row refused for its contents stops the
    // search, but if a change elsewhere has ended the edit, the search goes on and shows the
    // stored rules.
    if (list_.Pending()) return; // the row was refused: it stays on screen
    const rules::RuleSearch search{searchColumn_, ui::ToCp1251(SqlFind->text()), sortColumn_};
    model_->Change([&] { list_.Open(search); });
    ShowCurrent();
}

// Rereading is refused while a row is pending; the user has to store or cancel it first.
void TSokrTable::SpeedButton1Click() {
    if (list_.Pending()) {
        Tell(QStringLiteral("Данные находятся в режиме редактирования (Операция невозможна) !!!"));
        return;
    }
    model_->Change([this] { list_.Reread(); });
    ShowCurrent();
}

void TSokrTable::SpeedButton2Click() {
    Tell(QStringLiteral("Функция не поддерживается !"));
}

// InsertAfterCurrent reports a PostResult, so a refusal is handled as in PostPending and the
// cursor is not sent to a new row.
void TSokrTable::InsertButtonClick() {
    const RuleList::PostResult r = model_->Change([this] { return list_.InsertAfterCurrent(); });
    if (RefusedRow(r)) return;
    ShowCurrent();
    // Comes after ShowCurrent, which may have chosen another column. The row stays the same, so
    // currentRowChanged is not emitted.
    DBGrid1->setCurrentIndex(model_->index(list_.Current(), static_cast<int>(RuleField::FindType)));
    DBGrid1->setFocus();
}

// The row is checked before the rule is read. The fields are refreshed after a refused choice too,
// so they match selection_.
void TSokrTable::DBGrid1DblClick(int row) {
    if (row < 0 || row >= list_.Count()) return;
    if (selection_.DoubleClick(list_.Rule(row)) == rules::MoveSelection::Click::SameNumber)
        Tell(QStringLiteral("Номера не могут совпадать !!!"));
    ShowMoveFields();
}

void TSokrTable::BitBtn1Click() {
    if (!selection_.Complete()) {
        Tell(QStringLiteral("Не все номера указаны !"));
        return;
    }
    // The pending row is stored before the move, and a refused row stops the move with the chosen
    // numbers kept.
    if (!PostPending()) return;
    const rules::MoveResult moved = model_->Change([this] { return rules::PerformMove(list_, selection_); });
    // PerformMove receives selection_, so the fields and the bold mark are refreshed from it
    // afterwards. The message about changes elsewhere comes last, when the grid already shows the
    // present state.
    ShowMoveFields();
    ShowCurrent();
    if (moved == rules::MoveResult::ChangedElsewhere) TellChangedElsewhere();
}

void TSokrTable::DeleteButtonClick() {
    // A pending row other than the current one is stored first. With row 4 pending and the cursor
    // on 2, row 4 is posted; with the cursor on 4 it is deleted without posting, so an incomplete
    // row can be removed.
    if (list_.Pending() && list_.PendingRow() != list_.Current() && !PostPending()) return;
    const bool deleted = model_->Change([this] { return list_.DeleteCurrent(); });
    ShowCurrent();
    if (!deleted) TellChangedElsewhere();
}

void TSokrTable::CancelButtonClick() {
    model_->Change([this] { list_.Cancel(); });
    ShowCurrent();
}

// Any result but Restored leaves the list and a pending row untouched. Missing objects are
// reported by exceptions, Tx() included, so this handler has to run inside Guarded.
void TSokrTable::SpeedButton3Click() {
    if (!context_.http || !context_.database) throw std::logic_error("the rules editor has no exchange object");
    ui::WindowUi restoreUi(this); // the restore's question and its unreachable message
    if (rules::RestoreStandardRules(*context_.http, *context_.database, Tx(), restoreUi) !=
        rules::RestoreResult::Restored)
        return;
    model_->Change([this] {
        list_.Cancel(); // the user's rules, the one in edit included, have just been replaced
        // The list can still be closed here, for instance when FormShow skipped the search. It is
        // then opened with its own search settings; an open list is just read again.
        if (list_.GetState() == RuleList::State::Closed)
            list_.Open(list_.Search());
        else
            list_.Reread();
    });
    ShowCurrent();
}

// False means the pending row was refused; the list then stays open and so must the window.
bool TSokrTable::CloseList() {
    if (!PostPending()) return false;
    model_->Change([this] { list_.Close(); });
    return true;
}

// The base class calls the virtual reject() and ignores the event if the window is still visible
// afterwards, so a refused row also stops the title bar button.
void TSokrTable::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event); // reject() decides
}

void TSokrTable::reject() {
    // Starts as true so that an error in CloseList, once reported by Guarded, does not keep the
    // window open. Only a refused row sets it to false.
    bool closed = true;
    Guarded([&] { closed = CloseList(); });
    if (closed) QDialog::reject();
}

// Returning true consumes the key, so neither the grid nor the dialog acts on it; other keys go on
// as usual.
bool TSokrTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched != DBGrid1 || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
        Guarded([this] {
            if (!PostPending() || list_.GetState() == RuleList::State::Closed) return;
            // Unlike the insert button, this starts a row at the cursor and passes no number. In
            // an empty list Current() is negative, so position 0 is used.
            model_->Change([this] { list_.StartInsert(std::max(list_.Current(), 0), std::nullopt); });
            ShowCurrent();
        });
        return true;
    }
    // Only Ctrl+Delete asks for confirmation; the button calls the same handler directly.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
        if (list_.Current() >= 0 &&
            ui::Messages::ShowQ(QStringLiteral("Удалить запись?"), ui::kApplicationTitle, ui::Buttons::YesNo,
                                ui::Icon::Question, this) == ui::Answer::Yes)
            Guarded([this] { DeleteButtonClick(); });
        return true;
    }
    // While a row is pending Escape cancels the edit. Without one the key passes on and can close
    // the dialog.
    if (key->key() == Qt::Key_Escape && list_.Pending()) {
        Guarded([this] { CancelButtonClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orlamo
