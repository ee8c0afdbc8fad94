// The editor table as a Qt table model: cells, headers, row backgrounds and the row operations of the editor.
#include "ui/editor_table_model.h"

#include <algorithm>

#include "ui/text_codec.h"

namespace orlamo::ui {

// Presents the editor table to Qt views and keeps them in step with changes made to it. Table row
// 0 supplies the horizontal headers, so data rows start at 1 and a view counts each of them one
// lower. An editing method that takes a row ignores a number outside that range, then changes
// table_ and sends the matching Qt notification. Shades are not stored: data() works them out from
// the cells and dayName_ on request, so a change to either needs only dataChanged to repaint.
RowShade ShadeOfRow(const text::TableRow& row, const std::array<std::string, 8>& dayName) {
    const std::string& title = row[text::kColFullTitle];
    if (!title.empty())
        for (std::size_t d = 1; d < dayName.size(); ++d)
            if (!dayName[d].empty() && title.find(dayName[d]) != std::string::npos) return RowShade::Yellow;
    // Must come before the green test: a spacer has no number either, so it would otherwise be
    // taken for a heading.
    if (row[text::kColNum].empty() && row[text::kColDate].empty() && title.empty()) return RowShade::Cream;
    if (row[text::kColNum].empty()) return RowShade::Green;
    if (row[text::kColTime].empty()) return RowShade::Pink;
    return RowShade::Normal;
}

QColor ColourOf(RowShade shade) {
    switch (shade) {
    case RowShade::Cream:
        return QColor(0xFC, 0xFC, 0xEC);
    case RowShade::Green:
        return QColor(0x00, 0xFF, 0x00);
    case RowShade::Pink:
        return QColor(0xFF, 0xC0, 0xC0);
    case RowShade::Yellow:
        return QColor(0xFF, 0xFF, 0x00);
    case RowShade::Normal:
        break;
    }
    return QColor();
}

EditorTableModel::EditorTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void EditorTableModel::SetTable(text::EditorTable table) {
    beginResetModel();
    marks_.clear();
    table_ = std::move(table);
    if (table_.rows.empty()) table_.rows.push_back(text::EditorTable::Headers());
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, text::kColumnCount - 1);
}

void EditorTableModel::SetDayNames(const std::array<std::string, 8>& dayName) {
    dayName_ = dayName;
    // Without data rows there is no valid index to report, hence the check.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, text::kColumnCount - 1));
}

void EditorTableModel::SetCell(int tableRow, int column, std::string value) {
    if (tableRow < 1 || tableRow >= table_.RowCount() || column < 0 || column >= text::kColumnCount) return;
    table_.Cell(tableRow, column) = std::move(value);
    // The cell may change the kind of its row, and so the background of every cell in it.
    emit dataChanged(IndexOf(tableRow, 0), IndexOf(tableRow, text::kColumnCount - 1));
}

void EditorTableModel::InsertRowBelow(int tableRow) {
    marks_.clear(); // they belong to the glued table as it came
    if (tableRow < 1 || tableRow >= table_.RowCount()) return;
    text::TableRow row;
    row[text::kColDate] = table_.Cell(tableRow, text::kColDate);
    beginInsertRows({}, tableRow, tableRow); // model row tableRow is table row tableRow + 1
    table_.rows.insert(table_.rows.begin() + tableRow + 1, std::move(row));
    endInsertRows();
}

void EditorTableModel::DeleteRow(int tableRow) {
    marks_.clear(); // they belong to the glued table as it came
    if (tableRow < 1 || tableRow >= table_.RowCount()) return;
    if (table_.RowCount() > 2) {
        beginRemoveRows({}, tableRow - 1, tableRow - 1);
        table_.rows.erase(table_.rows.begin() + tableRow);
        endRemoveRows();
    } else {
        table_.rows[static_cast<std::size_t>(tableRow)] = text::TableRow{};
        emit dataChanged(IndexOf(tableRow, 0), IndexOf(tableRow, text::kColumnCount - 1));
    }
}

void EditorTableModel::MoveRow(int from, int to) {
    marks_.clear(); // they belong to the glued table as it came
    if (from < 1 || to < 1 || from >= table_.RowCount() || to >= table_.RowCount() || from == to) return;
    beginMoveRows({}, from - 1, from - 1, {}, to > from ? to : to - 1);
    auto& rows = table_.rows;
    if (from < to)
        std::rotate(rows.begin() + from, rows.begin() + from + 1, rows.begin() + to + 1);
    else
        std::rotate(rows.begin() + to, rows.begin() + from, rows.begin() + from + 1);
    endMoveRows();
}

void EditorTableModel::ClearCells() {
    marks_.clear(); // they belong to the glued table as it came
    for (int r = 1; r < table_.RowCount(); ++r)
        table_.rows[static_cast<std::size_t>(r)] = text::TableRow{};
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, text::kColumnCount - 1));
}

void EditorTableModel::SetRowMarks(std::map<int, QString> marks) {
    marks_ = std::move(marks);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, text::kColumnCount - 1));
}

int EditorTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : table_.RowCount() - 1;
}

int EditorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : text::kColumnCount;
}

QVariant EditorTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= text::kColumnCount) return {};
    const text::TableRow& row = table_.rows[static_cast<std::size_t>(TableRowOf(index))];
    switch (role) {
    case Qt::DisplayRole:
        return FromCp1251(row[static_cast<std::size_t>(index.column())]);
    case ShadeRole:
        return static_cast<int>(ShadeOfRow(row, dayName_));
    case Qt::ToolTipRole:
        if (const auto mark = marks_.find(TableRowOf(index)); mark != marks_.end()) return mark->second;
        return {};
    case Qt::BackgroundRole:
        // The fixed column keeps the grid's own colour, but for a row that changed since its last export or gluing.
        if (index.column() == text::kColNum) return marks_.count(TableRowOf(index)) ? QColor(255, 0, 0) : QVariant();
        if (const QColor c = ColourOf(ShadeOfRow(row, dayName_)); c.isValid()) return c;
        return {};
    default:
        return {};
    }
}

QVariant EditorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= text::kColumnCount) return {};
        return FromCp1251(table_.Cell(0, section));
    }
    return section + 1;
}

Qt::ItemFlags EditorTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // cells are edited in the window's in-place editor
}

} // namespace orlamo::ui
