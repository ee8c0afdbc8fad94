// TAutoReplace: controls, the five actions and row dragging by the fixed "№" cell.
#include "rules/auto_replace_window.h"

#include "platform/exe_path.h"
#include "rules/core/category_store.h"
#include "rules/rule_models.h"
#include "ui/messages.h"
#include "ui/row_drag.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace orlamo {

// Builds the controls and connects them but reads nothing from the store. SetContext has to come
// before the window is shown, because the first load happens in showEvent.
TAutoReplace::TAutoReplace(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AutoReplace"));
    setWindowTitle(QStringLiteral("Редактор автозамены ."));

    SaveButton = ui::Named(new QToolButton(this), "SaveButton");
    SaveButton->setText(QStringLiteral("&Сохранить"));
    SaveButton->setToolTip(QStringLiteral("Обновить"));
    Label1 = ui::Named(new QLabel(QStringLiteral("Категория"), this), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    ComboBox1 = ui::Named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    // A new category is named by typing into the box. NoInsert keeps Enter from adding the typed
    // name to the list before it exists in the store.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(180);
    Label1->setBuddy(ComboBox1);
    SpeedButton1 = ui::Named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("&Нов. кат."));
    SpeedButton1->setToolTip(QStringLiteral("Добавить новую категорию."));
    BitBtn3 = ui::Named(new QPushButton(QStringLiteral("&Доб. строку"), this), "BitBtn3");
    BitBtn2 = ui::Named(new QPushButton(QStringLiteral("&Удалить"), this), "BitBtn2");
    BitBtn1 = ui::Named(new QPushButton(QStringLiteral("&Закрыть"), this), "BitBtn1");
    // In a dialog Enter presses an auto-default button, so without this Enter in the category box
    // could add or delete a row.
    for (QPushButton* b : {BitBtn3, BitBtn2, BitBtn1})
        b->setAutoDefault(false);

    model_ = new CategoryGridModel(this);
    StringGrid1 = ui::Named(new QTableView(this), "StringGrid1");
    StringGrid1->setModel(model_);
    StringGrid1->setItemDelegate(new CellDelegate({}, StringGrid1));
    StringGrid1->verticalHeader()->hide(); // the "№" column is the fixed one
    // The style's own minimum may be larger than 17 pixels, so it is lowered together with the
    // default height.
    StringGrid1->verticalHeader()->setMinimumSectionSize(17);
    StringGrid1->verticalHeader()->setDefaultSectionSize(17);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setStretchLastSection(false);
    const int widths[] = {43, 146, 304, 242};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Dragging changes only the order in the model, which reaches the store when the category is
    // saved. The cursor follows the moved row, so the next action applies to that row.
    new ui::RowDrag(StringGrid1, rules::CategoryGrid::kNumber, [this](int from, int to) {
        model_->MoveRow(from, to);
        StringGrid1->setCurrentIndex(model_->index(to, rules::CategoryGrid::kFind));
    });
    // The four column widths make 735 pixels; 24 more leave room for the frame and a scroll bar.
    StringGrid1->setMinimumSize(43 + 146 + 304 + 242 + 24, 300);

    Label2 = ui::Named(new QLabel(QStringLiteral("^* - любой символ;    ^S - любая заглавная Русская буква;    ^s - "
                                                 "любая строчная Русская буква;    ^# - любая цифра"),
                                  this),
                       "Label2");
    Label3 = ui::Named(new QLabel(QStringLiteral("^p - перевод строки;    ^t - знак табуляции;    ^~ - любое кол-во "
                                                 "символов до конца строки"),
                                  this),
                       "Label3");
    Label4 =
        ui::Named(new QLabel(QStringLiteral("Del - удалить всю строку;    No - оставить как есть"), this), "Label4");

    auto* tools = new QHBoxLayout;
    tools->addWidget(SaveButton);
    tools->addSpacing(8);
    tools->addWidget(Label1);
    tools->addWidget(ComboBox1);
    tools->addWidget(SpeedButton1);
    tools->addStretch();
    tools->addWidget(BitBtn3);
    tools->addWidget(BitBtn2);
    tools->addWidget(BitBtn1);

    auto* top = new QVBoxLayout(this);
    top->addLayout(tools);
    top->addWidget(StringGrid1, 1);
    top->addWidget(Label2);
    top->addWidget(Label3);
    top->addWidget(Label4);
    resize(800, 520);
    ui::SetTabOrder({SaveButton, ComboBox1, SpeedButton1, BitBtn3, BitBtn2, BitBtn1, StringGrid1});

    // The signal comes for typing as well as for a choice from the list, so the grid is loaded
    // again at each change of the text. Code that sets the box itself blocks the signal and loads
    // once afterwards.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { Guarded([this] { LoadCategory(); }); });
    connect(SaveButton, &QToolButton::clicked, this, [this] { Guarded([this] { SaveButtonClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn3Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Handlers that reach the store can throw, from Db() and Tx() to begin with, so the connections
// and showEvent run them through here with this window as the message's parent.
template <class F> void TAutoReplace::Guarded(F&& handler) {
    ui::Messages::RunGuarded(handler, this);
}

// The context's pointers are null until SetContext fills them in. This and Tx() turn that into an
// exception instead of a null dereference.
store::Database& TAutoReplace::Db() const {
    if (!context_.database) throw std::logic_error("the category editor has no store");
    return *context_.database;
}

store::Transaction& TAutoReplace::Tx() const {
    if (!context_.transaction) throw std::logic_error("the category editor has no store");
    return *context_.transaction;
}

// The box's text in the code page of the names in the store and the grid, so they can be compared
// byte by byte.
std::string TAutoReplace::CategoryText() const {
    return ui::ToCp1251(ComboBox1->currentText());
}

// Without a cursor the first row is used. Model rows start at 0, while the grid behind the model
// has its captions in row 0, so model row r is grid row r + 1.
int TAutoReplace::CurrentGridRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TAutoReplace::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not opened
    // Half the window's own size is taken from the other's centre: with that centre at (500, 400)
    // a window of 800 by 520 goes to (101, 141).
    if (context_.centreOn) move(context_.centreOn->geometry().center() - rect().center());
    Guarded([this] { FormShow(); });
}

void TAutoReplace::FillCategoryList() {
    // clear() and addItem() change the box's text, and each change would load a category in the
    // middle of filling. Callers load once when the list is complete.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const std::string& name : rules::CategoryNames(Tx()))
        ComboBox1->addItem(ui::FromCp1251(name));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    // With an empty store the editable box could keep its old text, so it is cleared explicitly.
    if (ComboBox1->count() == 0) ComboBox1->setEditText(QString());
}

// Runs at each opening and again after a category is deleted, starting over with the first
// category in the list. The executable's name is tested before the store is touched, so under the
// update's file name the list and grid stay as they are.
void TAutoReplace::FormShow() {
    if (context_.exePath.find(platform::kUpdateFileName) != std::string::npos) return;
    ComboBox1->setEditable(true);
    setWindowTitle(QStringLiteral("Редактор автозамены ."));
    FillCategoryList();
    LoadCategory();
}

void TAutoReplace::LoadCategory() {
    // What was read is kept as the state that later writes are checked against. If reading throws,
    // loaded_ and the grid both keep the previous category, and Loaded() notices it by the name.
    loaded_ = rules::ReadForEditing(Tx(), CategoryText());
    model_->Load(loaded_.pairs);
}

// While the names agree nothing is read again, so the writes compare with what the user saw and
// can detect another desk's change. When they differ, the old record would check the write against
// the wrong category.
const rules::CategoryRead& TAutoReplace::Loaded() {
    if (loaded_.name != CategoryText()) loaded_ = rules::ReadForEditing(Tx(), CategoryText()); // its load failed
    return loaded_;
}

void TAutoReplace::ShowCategory(const std::string& name) {
    FillCategoryList();
    {
        // Setting the text would load the category through the signal; blocked, it is loaded once
        // below.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setEditText(ui::FromCp1251(name));
    }
    LoadCategory();
}

bool TAutoReplace::TellChangedElsewhere(rules::ChangedElsewhere change) {
    using rules::ChangedElsewhere;
    if (change == ChangedElsewhere::Nothing) return false;
    // A copy, because the reload at the end replaces loaded_ while the name is still in use.
    const std::string name = loaded_.name;
    QString text;
    switch (change) {
    case ChangedElsewhere::Changed:
        text = QStringLiteral("Категория «%1» была изменена на другом рабочем месте. Ничего не записано; показано то, "
                              "что сохранено сейчас. Внесите изменения ещё раз.");
        break;
    case ChangedElsewhere::Created:
        text = QStringLiteral("Категория «%1» была создана на другом рабочем месте. Ничего не записано; показано то, "
                              "что сохранено сейчас. Внесите изменения ещё раз.");
        break;
    case ChangedElsewhere::Deleted:
    // Nothing has already returned above; its label here only completes the switch.
    case ChangedElsewhere::Nothing:
        text = QStringLiteral("Категория «%1» была удалена на другом рабочем месте. Ничего не записано; показаны "
                              "категории, сохранённые сейчас.");
        break;
    }
    ui::Messages::ShowQ(text.arg(ui::FromCp1251(name)), ui::kChangedElsewhereCaption, ui::Buttons::Ok,
                        ui::Icon::Warning, this);
    // A deleted category cannot be shown, so the window starts over from the list. Otherwise the
    // same category is read again, which also makes its present state the one the next attempt is
    // checked against.
    if (change == ChangedElsewhere::Deleted)
        FormShow();
    else
        ShowCategory(name);
    return true;
}

void TAutoReplace::SpeedButton1Click() {
    const std::string name = CategoryText();
    // The category cell of the row under the cursor, taken from the grid with its caption row,
    // hence the + 1.
    const std::string shown = model_->Grid().Cell(rules::CategoryGrid::kCategory, CurrentGridRow() + 1);
    if (rules::NewCategoryRefused(Loaded(), shown)) {
        ui::Messages::ShowQ(
            QStringLiteral("Сначала введите название создаваемой категории и потом нажмите клавишу [Нов. кат.]"),
            QStringLiteral("Ошибка создания новой категории!"), ui::Buttons::Ok, ui::Icon::None, this);
        return;
    }
    // The code page has one byte per character, so the byte count equals the characters named in
    // the message. A name of exactly the limit passes.
    if (name.size() > rules::kCategoryNameLimit) {
        ui::Messages::ShowQ(QStringLiteral("Название категории длиннее %1 знаков. Сократите его и нажмите "
                                           "клавишу [Нов. кат.] снова.")
                                .arg(rules::kCategoryNameLimit),
                            QStringLiteral("Ошибка создания новой категории!"), ui::Buttons::Ok, ui::Icon::None, this);
        return;
    }
    // On a conflict the message and the reload have been done by the call, so the handler just
    // ends. On success the list is read again so that it contains the new name.
    if (TellChangedElsewhere(rules::CreateCategory(Db(), Tx(), Loaded()))) return;
    ShowCategory(name);
}

// The new row gets the category from the box and exists only in the grid until it is saved. With
// the cursor on its search cell and the focus in the grid, typing starts the edit at once.
void TAutoReplace::BitBtn3Click() {
    const int row = model_->AddRow(CurrentGridRow(), CategoryText());
    StringGrid1->setCurrentIndex(model_->index(row, rules::CategoryGrid::kFind));
    StringGrid1->setFocus();
}

void TAutoReplace::BitBtn2Click() {
    // While more than one row is left, deleting changes only the grid and waits for saving. The
    // last row goes the other way: the whole category is deleted from the store at once.
    if (model_->rowCount() > 1) {
        const int row = CurrentGridRow();
        model_->RemoveRow(row);
        StringGrid1->setCurrentIndex(
            model_->index(std::min(row, model_->rowCount() - 1), std::max(StringGrid1->currentIndex().column(), 1)));
        return;
    }
    if (TellChangedElsewhere(rules::DeleteCategory(Db(), Tx(), Loaded()))) return;
    FormShow();
}

void TAutoReplace::SaveButtonClick() {
    const std::string name = CategoryText();
    // The checks come before the question, so the user is not asked to confirm a save that would
    // be refused.
    if (!model_->Grid().FirstRowBelongsTo(name)) {
        ui::Messages::ShowQ(QStringLiteral("Название категории в таблице и выпадающем списке должны совпадать!"),
                            QStringLiteral("Ошибка сохранения!"), ui::Buttons::Ok, ui::Icon::None, this);
        return;
    }
    if (const auto overlong = model_->Grid().FirstOverlongCell(name)) {
        ui::Messages::ShowQ(QStringLiteral("Категория не сохранена: в строке %1 поле \"%2\" длиннее %3 знаков. "
                                           "Сократите текст и сохраните снова.")
                                .arg(overlong->row)
                                .arg(ui::FromCp1251(model_->Grid().Cell(overlong->column, 0)))
                                .arg(overlong->limit),
                            QStringLiteral("Ошибка сохранения!"), ui::Buttons::Ok, ui::Icon::None, this);
        // The reported row counts from 1 as the user sees it: row 3 in the message is model row 2.
        StringGrid1->setCurrentIndex(model_->index(overlong->row - 1, overlong->column));
        return;
    }
    if (ui::Messages::ShowQ(QStringLiteral("Сохранить внесенные Вами изменения."),
                            QStringLiteral("Продолжить действие ?"), ui::Buttons::YesNo, ui::Icon::Question,
                            this) != ui::Answer::Yes)
        return;
    // The pairs are taken from the grid for this name and written only if the category is still as
    // loaded. On a conflict the call has already replaced the grid with the stored rows, so
    // nothing more is done here.
    if (TellChangedElsewhere(rules::SaveCategory(Db(), Tx(), Loaded(), model_->Grid().PairsToSave(name)))) return;
    // Reading the category back makes the saved state the new basis; without it the next save
    // would be compared with the state before this one.
    LoadCategory();
}

void TAutoReplace::BitBtn1Click() {
    close();
}

} // namespace orlamo
