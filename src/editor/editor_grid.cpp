// EditorGrid: the table view with its settings, the drawing of its cells (row colours, word wrap, rows and columns
// growing for their text), the in-place editor Memo1 that follows the cursor, and the editing operations of the
// table: case change, copy, inserting and deleting rows, undo and clearing.
#include "editor/editor_grid.h"

#include "editor/editor_widget_text.h"
#include "ui/editor_table_model.h"
#include "ui/row_drag.h"
#include "ui/text_codec.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>
#include <utility>

namespace orlamo {

namespace {

constexpr int kDefaultRowHeight = 18;
constexpr int kMaxRowHeight = 200;
constexpr int kTextMargin = 2;
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kButtonShadow(0xA0, 0xA0, 0xA0);

// The text's size with word wrap at the width (wider when one word is wider).
QSize TextSize(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) return {};
    const QFontMetrics fm(font);
    return fm
        .boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

} // namespace

// --- Cell drawing ---

EditorCellDelegate::EditorCellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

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

// --- The grid ---

EditorGrid::EditorGrid(const QFont& font, QWidget* parent) : QTableView(parent) {
    ForgetUndoCopy();
    model_ = new ui::EditorTableModel(this);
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
    setModel(model_);
    // Rows move as the user drags them by their "№" cell.
    new ui::RowDrag(this, text::kColNum, [this](int from, int to) {
        Memo1->hide();
        model_->MoveRow(from + 1, to + 1);
        // The moved row's full title is the current cell, open in Memo1 (the cursor may have moved with the row).
        setCurrentIndex(model_->index(to, text::kColFullTitle));
        PlaceMemo1(currentIndex());
    });
    setFont(font);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #a0a0a0; color: white; padding: 1px; "
                       "border: 1px solid #808080; }"));
    FitColumns();
    setContextMenuPolicy(Qt::CustomContextMenu);
    CellDelegate = new EditorCellDelegate(this);
    setItemDelegate(CellDelegate);

    Memo1 = new QPlainTextEdit(viewport());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(font);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, kMoneyGreen);
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->installEventFilter(this);
    Memo1->hide();

    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Memo1)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { emit MenuRequested(w->mapToGlobal(at)); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { PlaceMemo1(current); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!Memo1->isVisible()) PlaceMemo1(index);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, Memo1, &QWidget::hide);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, Memo1, &QWidget::hide);
    auto follow = [this] {
        if (Memo1->isVisible()) PlaceMemo1(currentIndex());
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(CellDelegate, &EditorCellDelegate::Grow, this, &EditorGrid::GrowCell, Qt::QueuedConnection);
}

void EditorGrid::ShowTable(text::EditorTable table) {
    model_->SetTable(std::move(table));
    FitColumns();
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    for (int r = 0; r < model_->rowCount(); ++r)
        if (rowHeight(r) != kDefaultRowHeight) setRowHeight(r, kDefaultRowHeight);
}

void EditorGrid::RebuildTable(text::EditorTable table) {
    const QModelIndex current = currentIndex();
    ShowTable(std::move(table));
    if (!current.isValid() || model_->rowCount() == 0) return;
    setCurrentIndex(model_->index(std::min(current.row(), model_->rowCount() - 1),
                                  std::min(current.column(), model_->columnCount() - 1)));
}

int EditorGrid::CurrentColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : text::kColDate;
}

void EditorGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    FitColumns(); // the grid's width is known now
}

void EditorGrid::FitColumns() {
    constexpr int kDesign[text::kColumnCount] = {26, 70, 57, 334, 64, 321, 64};
    constexpr int kWidestChannel = 200; // a longer name wraps
    constexpr int kNarrowestTitle = 160;
    int widths[text::kColumnCount];
    std::copy(std::begin(kDesign), std::end(kDesign), std::begin(widths));
    constexpr int kUnwrapped = 100'000; // a width at which no name wraps
    const text::EditorTable& table = model_->Table();
    for (int r = 0; r < table.RowCount(); ++r) { // the title too
        const std::string& channel = table.Cell(r, text::kColChannel);
        if (channel.empty()) continue;
        const int needed = EditorCellDelegate::Needed(font(), ui::FromCp1251(channel), kUnwrapped).width() + 1;
        widths[text::kColChannel] = std::clamp(needed, widths[text::kColChannel], kWidestChannel);
    }
    // Before the first show the grid has no width of its own: the design's total stands for it. Room is kept for
    // the vertical scroll bar, which a longer table brings after the fit.
    const int scrollBar = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
    const int room =
        isVisible() ? viewport()->width() - scrollBar : std::accumulate(std::begin(kDesign), std::end(kDesign), 0);
    int excess = std::accumulate(std::begin(widths), std::end(widths), 0) - room;
    for (const int column : {text::kColFullTitle, text::kColTitle}) {
        const int give = std::clamp(excess / (column == text::kColFullTitle ? 2 : 1), 0,
                                    std::max(0, widths[column] - kNarrowestTitle));
        widths[column] -= give;
        excess -= give;
    }
    for (int c = 0; c < text::kColumnCount; ++c)
        setColumnWidth(c, widths[c]);
}

void EditorGrid::GrowCell(int row, int column) {
    if (row >= model_->rowCount() || column >= text::kColumnCount) return;
    const QSize needed =
        EditorCellDelegate::Needed(font(), model_->index(row, column).data().toString(), columnWidth(column));
    const int height = needed.height();
    const int width = needed.width();
    if (height > rowHeight(row) && rowHeight(row) < kMaxRowHeight) setRowHeight(row, std::min(height, kMaxRowHeight));
    if (width > columnWidth(column)) setColumnWidth(column, width);
}

// --- In-place editing ---

void EditorGrid::PlaceMemo1(const QModelIndex& index) {
    if (rowsChanging_) return; // the cursor moves off a row that goes: Memo1 stays closed
    if (!index.isValid() || index.column() == text::kColNum || isHidden()) {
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
    const QRect cell = visualRect(index);
    Memo1->setGeometry(cell.x() + 2, cell.y() + 2, columnWidth(index.column()), rowHeight(index.row()));
    Memo1->show();
}

void EditorGrid::Memo1Exit() {
    if (!Memo1->document()->isModified()) return;
    Memo1->document()->setModified(false);
    if (memoRow_ < 1 || memoRow_ >= model_->Table().RowCount()) return;
    model_->SetCell(memoRow_, memoColumn_, editor::BytesOfWidgetText(Memo1->toPlainText()));
}

void EditorGrid::ShowRow(int row) {
    const QModelIndex at = model_->index(row, text::kColFullTitle);
    if (!at.isValid()) return;
    setCurrentIndex(at);
    scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void EditorGrid::CloseMemo1() {
    Memo1->hide(); // its hiding puts the edit into the cell
}

void EditorGrid::DropMemo1Edit() {
    Memo1->document()->setModified(false);
    memoRow_ = memoColumn_ = -1;
    Memo1->hide();
}

void EditorGrid::ClearMemo1() {
    DropMemo1Edit();
    Memo1->clear();
}

void EditorGrid::RowsChanging() {
    rowsChanging_ = true;
    if (Memo1->isVisible() && Memo1->document()->isModified() && memoRow_ >= 1) {
        pendingCell_ = model_->IndexOf(memoRow_, memoColumn_); // follows its row through the change
        pendingText_ = editor::BytesOfWidgetText(Memo1->toPlainText());
    }
    DropMemo1Edit();
}

void EditorGrid::RowsChanged() {
    rowsChanging_ = false;
    const QPersistentModelIndex cell = std::exchange(pendingCell_, QPersistentModelIndex());
    std::string text = std::exchange(pendingText_, std::string());
    if (cell.isValid()) // the row is still there (a removed row or a replaced table leaves it invalid)
        model_->SetCell(ui::EditorTableModel::TableRowOf(cell), cell.column(), std::move(text));
}

bool EditorGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) { // Esc cancels the cell's edit
        DropMemo1Edit();
        setFocus();
        return true;
    }
    if (watched == Memo1 && event->type() == QEvent::FocusOut) Memo1Exit();
    if (watched == Memo1 && event->type() == QEvent::Hide) Memo1Exit();
    return QTableView::eventFilter(watched, event);
}

// --- Editing operations ---

void EditorGrid::ChangeCaseInMemo1(text::CaseChange change) {
    editor::ChangeSelectionCase(*Memo1, change);
}

std::string EditorGrid::CopyText() {
    CloseMemo1();
    return text::CopyText(model_->Table(), text::FormOfColumn(CurrentColumn()));
}

void EditorGrid::InsertRow() {
    CloseMemo1();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? ui::EditorTableModel::TableRowOf(current) : 1;
    model_->InsertRowBelow(row);
    setCurrentIndex(model_->IndexOf(row + 1, text::kColTime));
    setFocus();
}

void EditorGrid::DeleteRow() {
    DropMemo1Edit(); // the row it edits is going, or is emptied when it is the only one
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? ui::EditorTableModel::TableRowOf(current) : 1;
    model_->DeleteRow(row);
}

void EditorGrid::ForgetUndoCopy() {
    SGUndo.rows.assign(1, text::TableRow{});
}

bool EditorGrid::RestoreUndoCopy() {
    if (SGUndo.RowCount() <= 1) return false;
    DropMemo1Edit();
    text::EditorTable restored = SGUndo;
    restored.rows[0] = model_->Table().rows[0]; // the headers are the table's own
    RebuildTable(std::move(restored));
    return true;
}

void EditorGrid::ClearAll() {
    ClearMemo1();
    model_->ClearCells();
}

} // namespace orlamo
