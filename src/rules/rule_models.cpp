// Table models of the rule editors and their cell editor.
#include "rules/rule_models.h"

#include "ui/text_codec.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>

namespace orlamo {

using rules::CategoryGrid;
using rules::RuleField;
using rules::RuleList;

// Presents the category grid and the rule list to Qt table views, converting text between CP1251
// in the cores and QString in the views. The category model owns its grid and shifts rows by one
// to skip the header row; the list model only refers to a RuleList owned elsewhere, whose row
// changes have to run inside Change(). Edits travel from the delegate's line editor through
// commitData to setData, which accepts unchanged text without touching the core.
CategoryGridModel::CategoryGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// An empty set of pairs is ignored and the grid keeps its present rows.
void CategoryGridModel::Load(const std::vector<rules::ReplPair>& pairs) {
    if (pairs.empty()) return;
    beginResetModel();
    grid_.Load(pairs);
    endResetModel();
}

// The new row goes directly below `row`. With four data rows, row 1 gives grid row 2 and the
// insertion is announced as model row 2; row -1 is clamped to grid row 1. The clamp needs at least
// one data row, which RemoveRow preserves.
int CategoryGridModel::AddRow(int row, std::string_view category) {
    const int gridRow = std::clamp(row + 1, 1, grid_.RowCount() - 1);
    beginInsertRows({}, gridRow, gridRow);
    const int added = grid_.AddRow(gridRow, category);
    endInsertRows();
    return added - 1;
}

// A RowCount of 2 is the header and one data row, so the last data row cannot be removed. The
// checks come before beginRemoveRows because a begun removal must be completed.
bool CategoryGridModel::RemoveRow(int row) {
    if (grid_.RowCount() <= 2 || row < 0 || row + 1 >= grid_.RowCount()) return false;
    beginRemoveRows({}, row, row);
    grid_.RemoveRow(row + 1);
    endRemoveRows();
    return true;
}

void CategoryGridModel::MoveRow(int from, int to) {
    const int rows = rowCount();
    if (from < 0 || from >= rows || to < 0 || to >= rows || from == to) return;
    // Qt wants the row before which the moved one lands, counted before the move: 1 to 3 is
    // announced with destination 4, while 3 to 1 uses 1.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    grid_.MoveRow(from + 1, to + 1);
    endMoveRows();
}

int CategoryGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.RowCount() - 1;
}

int CategoryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CategoryGrid::kColumnCount;
}

QVariant CategoryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return ui::FromCp1251(grid_.Cell(index.column(), index.row() + 1));
    if (role == Qt::BackgroundRole && index.column() == CategoryGrid::kNumber)
        return QApplication::palette().button(); // the fixed column
    return {};
}

bool CategoryGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() == CategoryGrid::kNumber) return false;
    const std::string text = ui::ToCp1251(value.toString());
    // The delegate commits on every keystroke, so the same text can arrive again when the editor
    // closes; it counts as accepted and no signal is sent.
    if (text == grid_.Cell(index.column(), index.row() + 1)) return true;
    grid_.SetCell(index.column(), index.row() + 1, text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant CategoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Grid row 0 holds the column headings.
    if (orientation == Qt::Horizontal && section >= 0 && section < CategoryGrid::kColumnCount)
        return ui::FromCp1251(grid_.Cell(section, 0));
    if (orientation == Qt::Vertical) return section + 1;
    return {};
}

Qt::ItemFlags CategoryGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() == CategoryGrid::kNumber) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The list is held by reference and must outlive the model.
RuleListModel::RuleListModel(RuleList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

void RuleListModel::SetMarkedId(std::optional<std::int64_t> id) {
    if (id == marked_) return;
    marked_ = id;
    // The previously marked and the newly marked row may be anywhere, so the whole table is
    // refreshed. An empty table has no corner cells to name.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

int RuleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.Count();
}

int RuleListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rules::kRuleFieldCount;
}

QVariant RuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.Count()) return {};
    const rules::SokrRule& rule = list_.Rule(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return ui::FromCp1251(RuleList::FieldText(rule, static_cast<RuleField>(index.column())));
    if (role == Qt::FontRole && marked_ && rule.id == *marked_) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

bool RuleListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const auto field = static_cast<RuleField>(index.column());
    const std::string text = ui::ToCp1251(value.toString());
    // The comparison uses the text form the cell displays, so a number is also compared as text.
    if (text == RuleList::FieldText(list_.Rule(index.row()), field)) return true;
    if (!list_.SetField(index.row(), field, text)) return false;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant RuleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The asterisk marks the row that is not stored yet.
    if (orientation == Qt::Vertical) return section == list_.PendingRow() ? QStringLiteral("*") : QString();
    switch (static_cast<RuleField>(section)) {
    case RuleField::Prior:
        return QStringLiteral("Номер");
    case RuleField::FindType:
        return QStringLiteral("Найти текст.");
    case RuleField::SpType:
        return QStringLiteral("Присвоить тип.");
    case RuleField::ZoneFind:
        return QStringLiteral("Зона поиска");
    case RuleField::Deystvie:
        return QStringLiteral("Другое действие");
    }
    return {};
}

Qt::ItemFlags RuleListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

CellDelegate::CellDelegate(std::function<int(int)> maxLength, QObject* parent)
    : QStyledItemDelegate(parent), maxLength_(std::move(maxLength)) {}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // With no function, or a result of 0, QLineEdit keeps its own default limit.
    if (const int n = maxLength_ ? maxLength_(index.column()) : 0; n > 0) edit->setMaxLength(n);
    // createEditor is const but emitting commitData needs a non-const object. textEdited reports
    // the user's typing only, so text the model puts into the editor does not start another
    // commit.
    auto* self = const_cast<CellDelegate*>(this);
    connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    return edit;
}

} // namespace orlamo
