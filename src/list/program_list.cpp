// The programme list's model over the rows of the list query, the status cell drawing and the grid helpers.
#include "list/program_list.h"

#include "store/programme_status.h"
#include "ui/messages.h"
#include "ui/text_codec.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>
#include <algorithm>
#include <exception>

namespace orlamo::list {

namespace {

// The row header's mark of the current row.
constexpr QChar kCurrentRowMark(0x25B6); // ▶

QColor ToQColor(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

QString StatusOf(const ProgramRow& r) {
    return r.status ? ui::FromCp1251(*r.status) : QString();
}

QString ShiftTimeOf(const ProgramRow& r) {
    return r.shiftTime ? QString::number(*r.shiftTime) : QString();
}

} // namespace

QString ColumnTitle(int column) {
    static const QString titles[kListColumnCount] = {QStringLiteral("Дата сохранения"),
                                                     QStringLiteral("Последнее действие"),
                                                     QStringLiteral("Канал"),
                                                     QStringLiteral("Вариант"),
                                                     QStringLiteral("Тип"),
                                                     QStringLiteral("Для"),
                                                     QStringLiteral("Пояс"),
                                                     QStringLiteral("Вложенный файл")};
    return column >= 0 && column < kListColumnCount ? titles[column] : QString();
}

int ColumnWidth(int column) {
    switch (column) {
    case kColDate:
        return 113;
    case kColChenel:
        return 265;
    case kColKategory:
        return 160;
    case kColShiftTime:
        return 33;
    case kColFileName:
        return 136;
    default:
        return 0;
    }
}

ProgramListModel::ProgramListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProgramListModel::Open(const std::string& sql) {
    std::vector<ProgramRow> rows = ReadRows(*tx_, sql);
    beginResetModel();
    rows_ = std::move(rows);
    currentRow_ = -1;
    endResetModel();
}

void ProgramListModel::Close() {
    beginResetModel();
    rows_.clear();
    currentRow_ = -1;
    endResetModel();
}

void ProgramListModel::SetCurrentRow(int row) {
    if (row == currentRow_) return;
    const int previous = currentRow_;
    currentRow_ = row;
    for (const int changed : {previous, row})
        if (changed >= 0 && changed < RowCount()) emit headerDataChanged(Qt::Vertical, changed, changed);
}

void ProgramListModel::RefreshRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    std::optional<ProgramRow> fresh = ReadRow(*tx_, rows_[static_cast<std::size_t>(row)].dateKey);
    if (!fresh) return;
    rows_[static_cast<std::size_t>(row)] = std::move(*fresh);
    emit dataChanged(index(row, 0), index(row, kListColumnCount - 1));
}

void ProgramListModel::SetRowStatus(int row, std::optional<std::string> status) {
    if (row < 0 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].status = std::move(status);
    emit dataChanged(index(row, kColStatus), index(row, kColStatus));
}

void ProgramListModel::SetRowText(int row, std::optional<std::string> text) {
    if (row < 0 || row >= RowCount()) return;
    rows_[static_cast<std::size_t>(row)].text = std::move(text);
}

void ProgramListModel::Post(int row) {
    if (row < 0 || row >= RowCount()) return;
    const ProgramRow& r = rows_[static_cast<std::size_t>(row)];
    WriteBack(*tx_, r, r.dateKey); // the key is never edited, so the old key is the row's own
}

int ProgramListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int ProgramListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

void ProgramListModel::SetChangedProgrammes(std::set<std::int64_t> keys) {
    changed_ = std::move(keys);
    if (!rows_.empty()) emit dataChanged(index(0, kColChenel), index(RowCount() - 1, kColChenel));
}

QVariant ProgramListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= kListColumnCount) return {};
    const ProgramRow& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case kColDate:
            return ui::FromCp1251(DateDisplay(r.dateKey));
        case kColStatus:
            return StatusOf(r);
        case kColChenel:
            return ui::FromCp1251(r.chenelId);
        case kColVariant:
            return ui::FromCp1251(r.variant);
        case kColSubVariant:
            return ui::FromCp1251(r.subVariant);
        case kColKategory:
            return ui::FromCp1251(r.kategory);
        case kColShiftTime:
            return ShiftTimeOf(r);
        case kColFileName:
            return ui::FromCp1251(r.fileName);
        default:
            return {};
        }
    }
    if (index.column() == kColChenel && changed_.count(r.dateKey)) {
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Пришла новая версия программы, выгруженной или склеенной раньше: что изменилось, "
                                  "покажет команда «Что изменилось» в меню строки");
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            const auto colours = ColoursOfStatus(store::kStatusNewDownload);
            return ToQColor(role == Qt::BackgroundRole ? colours->background : colours->text);
        }
    }
    if (index.column() == kColStatus && r.status && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        if (const auto colours = ColoursOfStatus(*r.status))
            return ToQColor(role == Qt::BackgroundRole ? colours->background : colours->text);
    }
    return {};
}

QVariant ProgramListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return ColumnTitle(section);
    return section == currentRow_ ? QString(kCurrentRowMark) : QString();
}

Qt::ItemFlags ProgramListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kColShiftTime) f |= Qt::ItemIsEditable; // the only shown column written back
    return f;
}

bool ProgramListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != kColShiftTime || index.row() >= RowCount())
        return false;
    const auto parsed = ParseShiftTime(ui::ToCp1251(value.toString()));
    if (!parsed) return false;
    ProgramRow& r = rows_[static_cast<std::size_t>(index.row())];
    const std::optional<int> old = r.shiftTime;
    r.shiftTime = *parsed;
    try {
        Post(index.row());
    } catch (const std::exception& e) {
        // The grid's editor commits from inside the event loop, where an error must not escape: show it as the
        // standard error display would and keep the stored value.
        r.shiftTime = old;
        ui::Messages::ShowError(e);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

bool ProgramListModel::insertRows(int, int, const QModelIndex&) {
    return false;
}

void StatusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected) option->font.setBold(true);
}

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (!background.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The status colours hold in a marked row too: paint them instead of the selection highlight, bold text
    // telling that the cell is selected.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = option.state & QStyle::State_Selected;
    opt.state &= ~QStyle::State_Selected;
    opt.font.setBold(selected);
    const QColor text = index.data(Qt::ForegroundRole).value<QColor>();
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::HighlightedText, text);
    opt.backgroundBrush = background.value<QColor>();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    else
        QStyledItemDelegate::paint(painter, opt, index);
}

namespace {

// The widest save time as the list shows it: every weekday and month name of a year, at a time of two-digit hours.
int WidestSaveTime(const QFontMetrics& metrics) {
    int widest = 0;
    constexpr std::int64_t kDay = 86400;
    constexpr std::int64_t kSample = 1450000000 + 22 * 3600 + 58 * 60 + 58; // 2015, 22:58:58 plus a day at a time
    for (std::int64_t day = 0; day < 366; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(ui::FromCp1251(DateDisplay(kSample + day * kDay))));
    return widest;
}

} // namespace

void SetUpProgramGrid(QTableView* grid, ProgramListModel* model) {
    grid->setModel(model);
    grid->setItemDelegateForColumn(kColStatus, new StatusDelegate(grid));
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // The row header is the cursor's indicator: the marks (selection) and the current row are separate things.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setFixedWidth(grid->fontMetrics().horizontalAdvance(kCurrentRowMark) + 8);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                     [model](const QModelIndex& current) { model->SetCurrentRow(current.row()); });
    // Tab leaves the list for the next control; the arrows move within it.
    grid->setTabKeyNavigation(false);
    // A column of default width fits its title and a value as long as its field holds (STATUS 20 characters,
    // VARIANT 1, SUBVARIANT 10), whether or not rows are loaded yet.
    const int fieldChars[kListColumnCount] = {0, 20, 0, 1, 10, 0, 0, 0};
    const QFontMetrics metrics(grid->font());
    const int padding = 2 * metrics.horizontalAdvance(' ') + 6;
    for (int column = 0; column < kListColumnCount; ++column) {
        if (int width = ColumnWidth(column)) {
            // A column of fixed width still widens to its title, and the save time to the longest it can read.
            width = std::max(width, grid->horizontalHeader()->sectionSizeHint(column));
            if (column == kColDate) width = std::max(width, WidestSaveTime(metrics) + padding);
            grid->setColumnWidth(column, width);
            continue;
        }
        const int title = grid->horizontalHeader()->sectionSizeHint(column);
        const int value = metrics.averageCharWidth() * fieldChars[column] + padding;
        grid->setColumnWidth(column, std::max(title, value));
    }
}

int CurrentRecNo(const QTableView* grid) {
    if (!grid->model() || grid->model()->rowCount() == 0) return 0;
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void GoToRecNo(QTableView* grid, int savedRecNo) {
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0) return;
    int row = 0;
    if (savedRecNo > 1) row = std::min(savedRecNo - 1, model->rowCount() - 1);
    const int column = std::max(grid->currentIndex().column(), 0);
    // Moving the cursor does not change the marks.
    grid->selectionModel()->setCurrentIndex(model->index(row, column), QItemSelectionModel::NoUpdate);
    grid->scrollTo(model->index(row, column));
}

void CommitOpenEditor(QTableView* grid) {
    const QModelIndex index = grid->currentIndex();
    QWidget* editor = grid->indexWidget(index); // the open editor of the current cell (the grid keeps no others)
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
    if (!editor || !delegate) return;
    // The delegate's own signals, so the grid writes the value and releases the editor as on Enter; the call Enter
    // queued finds the editor released and does nothing.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

std::vector<int> MarkedRows(const QTableView* grid) {
    std::vector<int> rows;
    const QItemSelectionModel* selection = grid->selectionModel();
    if (!selection) return rows;
    // The selection's own rows, not every row of the list asked in turn: a newsroom's list holds thousands.
    for (const QModelIndex& index : selection->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace orlamo::list
