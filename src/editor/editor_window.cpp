// TChenelTab: the controls, the load at every show and the release at every close, the two views and the
// switching between them, the drawing of the table with its in-place editor, word wrap and the blank marks.
#include "editor/editor_window.h"

#include "editor/editor_widget_text.h"
#include "platform/keyboard_layout.h"
#include "text/blank_marks.h"
#include "text/case_change.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"
#include "ui/row_drag.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>
#include <initializer_list>
#include <utility>

namespace orlamo {

namespace {

constexpr int kDefaultRowHeight = 18;
constexpr int kMaxRowHeight = 200;
constexpr int kTextMargin = 2;
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kButtonShadow(0xA0, 0xA0, 0xA0);

template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QFont ArialFont(int pixelSize) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace

// --- Cell drawing ---

EditorCellDelegate::EditorCellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

namespace {

// The text's size with word wrap at the width (wider when one word is wider).
QSize TextSize(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) return {};
    const QFontMetrics fm(font);
    return fm
        .boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

} // namespace

QSize EditorCellDelegate::Needed(const QFont& font, const QString& text, int cellWidth) {
    return TextSize(font, text, cellWidth - 2 * kTextMargin) + QSize(2 * kTextMargin, 2 * kTextMargin);
}

void EditorCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = option.rect;
    const QRect textArea = cell.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
    painter->save();
    if (index.column() == text::kColNum) { // the fixed column, drawn as the grid draws it
        painter->fillRect(cell, kButtonShadow);
        painter->setPen(view_->palette().color(QPalette::Base));
        painter->setFont(option.font);
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
        return;
    }
    const QSize needed = TextSize(option.font, text, textArea.width());
    if (needed.height() + 2 * kTextMargin > cell.height() || needed.width() + 2 * kTextMargin > cell.width())
        emit const_cast<EditorCellDelegate*>(this)->Grow(index.row(), index.column());

    QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    if (!background.isValid()) background = view_->palette().color(QPalette::Base);
    if (index == view_->currentIndex()) background = kMoneyGreen;
    painter->fillRect(cell, background);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->drawText(QRect(textArea.topLeft(), QSize(std::max(textArea.width(), needed.width()), needed.height())),
                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

// --- The window ---

TChenelTab::TChenelTab(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChenelTab"));
    setWindowTitle(QStringLiteral("Телепрограммы"));
    resize(928, 563);
    ForgetUndoCopies();
    BuildControls();
}

TChenelTab::~TChenelTab() = default;

void TChenelTab::Guarded(const std::function<void()>& handler) {
    ui::Messages::RunGuarded(handler, this);
}

store::Transaction& TChenelTab::Tx() const {
    if (!context_.tx) throw std::logic_error("the editor was shown without the store");
    return *context_.tx;
}

void TChenelTab::SetContext(EditorContext context) {
    context_ = std::move(context);
    model_->SetDayNames(context_.dayName);
}

void TChenelTab::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    BuildMenus();
    layout->setMenuBar(MainMenu1);
    BuildGluingPanel();
    layout->addWidget(Panel1);

    GroupBox1 = Named(new QGroupBox(QStringLiteral(" Текст программы "), this), "GroupBox1");
    auto* inner = new QVBoxLayout(GroupBox1);
    inner->setContentsMargins(2, 2, 2, 2);
    BuildToolBar();
    inner->addWidget(TextBar);

    RichMemo = Named(new QPlainTextEdit(GroupBox1), "RichMemo");
    RichMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    inner->addWidget(RichMemo, 1);

    StringGrid1 = Named(new QTableView(GroupBox1), "StringGrid1");
    model_ = new ui::EditorTableModel(StringGrid1);
    // Connected before the grid takes the model: Memo1 is closed before the grid moves its cursor off a row
    // that goes, and stays closed while it does.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { RowsChanging(); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { RowsChanging(); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { RowsChanging(); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { RowsChanging(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { RowsChanged(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { RowsChanged(); });
    connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { RowsChanged(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { RowsChanged(); });
    StringGrid1->setModel(model_);
    // Rows move as the user drags them by their "№" cell.
    new ui::RowDrag(StringGrid1, text::kColNum, [this](int from, int to) {
        Memo1->hide();
        model_->MoveRow(from + 1, to + 1);
        // The moved row's full title is the current cell, open in Memo1 (the cursor may have moved with the row).
        StringGrid1->setCurrentIndex(model_->index(to, text::kColFullTitle));
        PlaceMemo1(StringGrid1->currentIndex());
    });
    StringGrid1->setFont(ArialFont(13));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setTabKeyNavigation(true);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(true);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid1->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #a0a0a0; color: white; padding: 1px; "
                       "border: 1px solid #808080; }"));
    const int widths[text::kColumnCount] = {26, 70, 57, 334, 64, 321, 64};
    for (int c = 0; c < text::kColumnCount; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    CellDelegate = new EditorCellDelegate(StringGrid1);
    StringGrid1->setItemDelegate(CellDelegate);
    inner->addWidget(StringGrid1, 1);

    Memo1 = Named(new QPlainTextEdit(StringGrid1->viewport()), "Memo1");
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(ArialFont(13));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, kMoneyGreen);
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->installEventFilter(this);
    Memo1->hide();
    layout->addWidget(GroupBox1, 1);

    for (QWidget* w :
         {static_cast<QWidget*>(RichMemo), static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(Memo1)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { PopupMenu1->popup(w->mapToGlobal(at)); });

    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { PlaceMemo1(current); });
    connect(StringGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!Memo1->isVisible()) PlaceMemo1(index);
    });
    connect(StringGrid1->verticalScrollBar(), &QScrollBar::valueChanged, Memo1, &QWidget::hide);
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, Memo1, &QWidget::hide);
    auto follow = [this] {
        if (Memo1->isVisible()) PlaceMemo1(StringGrid1->currentIndex());
    };
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(StringGrid1->verticalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(CellDelegate, &EditorCellDelegate::Grow, this, &TChenelTab::GrowCell, Qt::QueuedConnection);
}

void TChenelTab::BuildMenus() {
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    N8 = Named(PopupMenu1->addAction(QStringLiteral("Копировать")), "N8");
    N4 = Named(PopupMenu1->addAction(QStringLiteral("Выделить ВСЕ")), "N4");
    Named(PopupMenu1->addSeparator(), "N9");
    N10 = Named(PopupMenu1->addAction(QStringLiteral("Вставить строку")), "N10");
    N11 = Named(PopupMenu1->addAction(QStringLiteral("Удалить строку")), "N11");
    Named(PopupMenu1->addSeparator(), "N6");
    N1 = Named(PopupMenu1->addAction(QStringLiteral("Как в предложениях.")), "N1");
    N2 = Named(PopupMenu1->addAction(QStringLiteral("все строчные")), "N2");
    N3 = Named(PopupMenu1->addAction(QStringLiteral("ВСЕ ПРОПИСНЫЕ")), "N3");
    N5 = Named(PopupMenu1->addAction(QStringLiteral("Все Слова С Заглавных")), "N5");

    MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
    N7 = Named(MainMenu1->addAction(QStringLiteral("Текст ")), "N7");
    N12 = Named(MainMenu1->addAction(QStringLiteral("Таблица ")), "N12");
    N12->setCheckable(true);
    N12->setChecked(true);
    N13 = Named(MainMenu1->addAction(QStringLiteral("Сокращенка ")), "N13");
    XML1 = Named(MainMenu1->addAction(QStringLiteral("XML - вариант программы")), "XML1");
    N15 = Named(MainMenu1->addAction(QStringLiteral("Редактор автозамен слов (новая услуга)")), "N15");
    N14 = Named(MainMenu1->addAction(QStringLiteral("Редактор сокращенного варианта")), "N14");
    connect(N13, &QAction::triggered, this, [this] { Guarded([this] { N13Click(); }); });
    connect(N15, &QAction::triggered, this, [this] { Guarded([this] { N15Click(); }); });
    connect(N14, &QAction::triggered, this, [this] { Guarded([this] { N14Click(); }); });

    connect(N8, &QAction::triggered, this, [this] { Guarded([this] { N8Click(); }); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });
    connect(N10, &QAction::triggered, this, [this] { N10Click(); });
    connect(N11, &QAction::triggered, this, [this] { N11Click(); });
    const std::pair<QAction*, text::CaseChange> cases[] = {{N1, text::CaseChange::kSentence},
                                                           {N2, text::CaseChange::kLower},
                                                           {N3, text::CaseChange::kUpper},
                                                           {N5, text::CaseChange::kWords}};
    for (const auto& [action, change] : cases)
        connect(action, &QAction::triggered, this, [this, c = change] { ChangeCaseClick(static_cast<int>(c)); });
    connect(N7, &QAction::triggered, this, [this] { N7Click(); });
    connect(N12, &QAction::triggered, this, [this] { N12Click(); });
    connect(XML1, &QAction::triggered, this, [this] { XML1Click(); });
}

void TChenelTab::BuildToolBar() {
    TextBar = Named(new QToolBar(GroupBox1), "TextBar");
    TextBar->setIconSize(QSize(16, 16));
    // The tools sit in one strip inside the toolbar, so that showing and hiding a tool takes effect at once.
    auto* strip = new QWidget(TextBar);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    TextBar->addWidget(strip);
    QStyle* st = style();
    auto button = [strip, row](const char* name, const QString& text, const QString& hint, const QIcon& icon = {}) {
        auto* b = Named(new QToolButton(strip), name);
        b->setAutoRaise(true);
        if (!text.isEmpty()) b->setText(text);
        if (!icon.isNull()) b->setIcon(icon);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (!hint.isEmpty()) b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    auto separator = [strip, row](const char* name) {
        auto* line = Named(new QFrame(strip), name);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addWidget(line);
        return line;
    };

    SpeedButton7 = button("SpeedButton7", QStringLiteral("Сохранить"), QStringLiteral("Сохранить склейку по дням"),
                          st->standardIcon(QStyle::SP_DialogSaveButton));
    separator("ToolButton1");
    SpeedButton6 = button("SpeedButton6", {}, {}, st->standardIcon(QStyle::SP_FileIcon));
    separator("ToolButton2");
    SpeedButton9 = button("SpeedButton9", {}, QStringLiteral("Отменить"), st->standardIcon(QStyle::SP_ArrowBack));
    SpeedButton10 = button("SpeedButton10", {}, QStringLiteral("Удалить все"), st->standardIcon(QStyle::SP_TrashIcon));
    separator("ToolButton3");
    SpeedButton1 = button("SpeedButton1", {}, QStringLiteral("Найти и заменить"),
                          st->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton5 = button("SpeedButton5", {}, {}, st->standardIcon(QStyle::SP_FileDialogInfoView));
    separator("ToolButton4");
    SpeedButton8 = button("SpeedButton8", {}, QStringLiteral("Отобразить текст в зоне видимости"),
                          st->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton8->setCheckable(true);
    SysButton = button("SysButton", QStringLiteral("¶ ¬"), {});
    SysButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SysButton->setCheckable(true);
    QPalette navy = SysButton->palette();
    navy.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    SysButton->setPalette(navy);
    separator("ToolButton9");
    ComboBox1 = Named(new QComboBox(strip), "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(140);
    row->addWidget(ComboBox1);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Выполнить автозамену"), {});
    SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton10 = separator("ToolButton10");
    BtnGroupDubl =
        button("BtnGroupDubl", QStringLiteral("Сбор дублированных"), QStringLiteral("Сбор дублированных передач"));
    BtnGroupDubl->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton13 = separator("ToolButton13");
    SokrStart = button("SokrStart", QStringLiteral("Сократить программу"), {});
    SokrStart->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addStretch();

    connect(SpeedButton7, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton7Click(); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton6Click(); }); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
    connect(SpeedButton10, &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(SysButton, &QToolButton::clicked, this, [this] { SysButtonClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(SokrStart, &QToolButton::clicked, this, [this] { Guarded([this] { SokrStartClick(); }); });
    connect(BtnGroupDubl, &QToolButton::clicked, this, [this] { Guarded([this] { BtnGroupDublClick(); }); });
}

// --- Opening ---

void TChenelTab::Prepare(bool gluing, const std::string& title) {
    gluing_ = gluing;
    Panel1->setVisible(gluing);
    setWindowTitle(ui::FromCp1251(title));
    saveDialogName_ = ui::FromCp1251(title);
    if (context_.centreOn) move(context_.centreOn->geometry().center() - rect().center());
}

void TChenelTab::OpenProgramme(const std::string& title) {
    Prepare(false, title);
    setModal(true);
    exec();
}

void TChenelTab::OpenGluing(const std::string& title) {
    if (isVisible()) { // already open: the content stays as the user left it
        raise();
        activateWindow();
        return;
    }
    Prepare(true, title);
    setModal(false);
    show();
    raise();
    activateWindow();
}

void TChenelTab::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not shown anew
    Guarded([this] { FormShow(); });
}

void TChenelTab::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) return; // minimised, not closed
    Guarded([this] { FormClose(); });
}

void TChenelTab::FormShow() {
    GlueKeys.clear();
    DropMemo1Edit();
    ForgetUndoCopies();
    ShowTable(text::EditorTable::Empty());
    RichMemo->clear();
    Memo1->clear();
    SysButton->setChecked(false);

    if (context_.keyboardLayout) *context_.keyboardLayout = platform::ActiveKeyboardLayout();
    platform::ActivateKeyboardLayout(platform::kLayoutRussian);

    SokrRules = editor::ReadAbbrevRules(Tx());
    SokrCount = static_cast<int>(SokrRules.size());

    ComboBox1->clear();
    for (const std::string& name : editor::ReadCategoryNames(Tx()))
        ComboBox1->addItem(ui::FromCp1251(name));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);

    GroupBox1->setEnabled(!gluing_);
    bool tableView = gluing_;
    if (gluing_) {
        FillGluingChoices();
    } else if (context_.currentProgramme) {
        const editor::CurrentProgramme current = context_.currentProgramme();
        tableView = current.types == "TAB";
        if (current.dateKey > 0) {
            editor::LoadedProgramme loaded =
                editor::LoadProgramme(Tx(), current, context_.shiftTime && context_.shiftTime());
            ShowTable(std::move(loaded.table));
            SetRichMemoText(loaded.text);
        }
    }
    Memo1->hide();
    if (tableView)
        ShowTableView();
    else
        ShowTextView();
    BtnGroupDubl->setEnabled(true);
}

void TChenelTab::FormClose() {
    Memo1->hide(); // an edit in progress goes into the table first
    if (context_.keyboardLayout) platform::ActivateKeyboardLayout(*context_.keyboardLayout);
    GlueKeys.clear();
    SokrRules.clear();
    SokrCount = 0;
    if (context_.refreshListRow) context_.refreshListRow();
}

// --- Views ---

std::string TChenelTab::RichMemoText() const {
    return editor::BytesOfWidgetText(RichMemo->toPlainText());
}

void TChenelTab::SetRichMemoText(const std::string& text) {
    RichMemo->setPlainText(editor::WidgetText(text));
}

std::vector<std::string> TChenelTab::RichMemoLines() const {
    std::vector<std::string> lines;
    if (RichMemo->document()->isEmpty()) return lines;
    for (const QString& line : RichMemo->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(ui::ToCp1251(line));
    return lines;
}

void TChenelTab::SetRichMemoLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << editor::WidgetText(line);
    RichMemo->setPlainText(text.join(QLatin1Char('\n')));
}

bool TChenelTab::TableViewShown() const {
    return !StringGrid1->isHidden();
}

void TChenelTab::ShowTableView() {
    for (QWidget* w : std::initializer_list<QWidget*>{ToolButton10, BtnGroupDubl, ToolButton13, SokrStart})
        w->show();
    StringGrid1->show();
    RichMemo->hide();
}

void TChenelTab::ShowTextView() {
    for (QWidget* w : std::initializer_list<QWidget*>{ToolButton10, BtnGroupDubl, ToolButton13, SokrStart})
        w->hide();
    StringGrid1->hide();
    Memo1->hide();
    RichMemo->show();
}

void TChenelTab::N7Click() {
    Memo1->hide(); // an edit in progress goes into the table before the text is built from it
    SetRichMemoLines(text::TextViewLines(model_->Table(), !gluing_));
    ShowTextView();
    RichMemo->setFocus();
}

void TChenelTab::N12Click() {
    ShowTableView();
    StringGrid1->setFocus();
}

int TChenelTab::CurrentColumn() const {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? current.column() : text::kColDate;
}

void TChenelTab::PlaceMemo1(const QModelIndex& index) {
    if (rowsChanging_) return; // the cursor moves off a row that goes: Memo1 stays closed
    if (!index.isValid() || index.column() == text::kColNum || StringGrid1->isHidden()) {
        Memo1->hide();
        return;
    }
    if (Memo1->isVisible() && (memoRow_ != ui::EditorTableModel::TableRowOf(index) || memoColumn_ != index.column()))
        Memo1Exit(); // the edit of the cell left behind is kept
    const int row = ui::EditorTableModel::TableRowOf(index);
    if (row != memoRow_ || index.column() != memoColumn_ || !Memo1->isVisible()) {
        memoRow_ = row;
        memoColumn_ = index.column();
        Memo1->setPlainText(editor::WidgetText(model_->Table().Cell(row, index.column())));
        Memo1->document()->setModified(false);
    }
    const QRect cell = StringGrid1->visualRect(index);
    Memo1->setGeometry(cell.x() + 2, cell.y() + 2, StringGrid1->columnWidth(index.column()),
                       StringGrid1->rowHeight(index.row()));
    Memo1->show();
}

void TChenelTab::Memo1Exit() {
    if (!Memo1->document()->isModified()) return;
    Memo1->document()->setModified(false);
    if (memoRow_ < 1 || memoRow_ >= model_->Table().RowCount()) return;
    model_->SetCell(memoRow_, memoColumn_, editor::BytesOfWidgetText(Memo1->toPlainText()));
}

void TChenelTab::DropMemo1Edit() {
    Memo1->document()->setModified(false);
    memoRow_ = memoColumn_ = -1;
    Memo1->hide();
}

void TChenelTab::RowsChanging() {
    rowsChanging_ = true;
    if (Memo1->isVisible() && Memo1->document()->isModified() && memoRow_ >= 1) {
        pendingCell_ = model_->IndexOf(memoRow_, memoColumn_); // follows its row through the change
        pendingText_ = editor::BytesOfWidgetText(Memo1->toPlainText());
    }
    DropMemo1Edit();
}

void TChenelTab::RowsChanged() {
    rowsChanging_ = false;
    const QPersistentModelIndex cell = std::exchange(pendingCell_, QPersistentModelIndex());
    std::string text = std::exchange(pendingText_, std::string());
    if (cell.isValid()) // the row is still there (a removed row or a replaced table leaves it invalid)
        model_->SetCell(ui::EditorTableModel::TableRowOf(cell), cell.column(), std::move(text));
}

void TChenelTab::ForgetUndoCopies() {
    UndoText.clear();
    SGUndo.rows.assign(1, text::TableRow{});
}

void TChenelTab::GrowCell(int row, int column) {
    if (row >= model_->rowCount() || column >= text::kColumnCount) return;
    const QSize needed = EditorCellDelegate::Needed(StringGrid1->font(), model_->index(row, column).data().toString(),
                                                    StringGrid1->columnWidth(column));
    const int height = needed.height();
    const int width = needed.width();
    if (height > StringGrid1->rowHeight(row) && StringGrid1->rowHeight(row) < kMaxRowHeight)
        StringGrid1->setRowHeight(row, std::min(height, kMaxRowHeight));
    if (width > StringGrid1->columnWidth(column)) StringGrid1->setColumnWidth(column, width);
}

void TChenelTab::ShowTable(text::EditorTable table) {
    model_->SetTable(std::move(table));
    StringGrid1->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    for (int r = 0; r < model_->rowCount(); ++r)
        if (StringGrid1->rowHeight(r) != kDefaultRowHeight) StringGrid1->setRowHeight(r, kDefaultRowHeight);
}

void TChenelTab::SpeedButton8Click() {
    if (SpeedButton8->isChecked()) {
        RichMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        RichMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        RichMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
        RichMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TChenelTab::SysButtonClick() {
    const std::string text = RichMemoText();
    SetRichMemoText(SysButton->isChecked() ? text::ShowBlankMarks(text) : text::HideBlankMarks(text));
}

void TChenelTab::N4Click() {
    if (RichMemo->isVisible()) RichMemo->selectAll();
}

void TChenelTab::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TChenelTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) { // Esc cancels the cell's edit
        DropMemo1Edit();
        StringGrid1->setFocus();
        return true;
    }
    if (watched == Memo1 && event->type() == QEvent::FocusOut) Memo1Exit();
    if (watched == Memo1 && event->type() == QEvent::Hide) Memo1Exit();
    return QDialog::eventFilter(watched, event);
}

} // namespace orlamo
