// Thin table models over the rule editors' cores: the auto-replace category grid (four columns, the first one the
// fixed ordinal) and the abbreviation rule list (five columns), plus the line-edit delegate both grids use, which
// hands every keystroke to the model as the original grids did and limits a cell to its column's size.
#pragma once

#include "rules/core/category_grid.h"
#include "rules/core/rule_list.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace orlamo {

class CategoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CategoryGridModel(QObject* parent = nullptr);

    // Model row r is grid row r + 1 (grid row 0 is the header).
    const rules::CategoryGrid& Grid() const { return grid_; }
    void Load(const std::vector<rules::ReplPair>& pairs);
    int AddRow(int row, std::string_view category); // returns the new model row
    bool RemoveRow(int row);
    void MoveRow(int from, int to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    rules::CategoryGrid grid_;
};

class RuleListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RuleListModel(rules::RuleList& list, QObject* parent = nullptr);

    // Runs an operation that may change the rows, resetting the model around it.
    template <class F> auto Change(F&& operation) {
        struct Reset {
            RuleListModel* m;
            ~Reset() { m->endResetModel(); }
        };
        beginResetModel();
        Reset reset{this};
        return operation();
    }
    // The rule shown in bold: the source of the move being chosen.
    void SetMarkedId(std::optional<std::int64_t> id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    rules::RuleList& list_;
    std::optional<std::int64_t> marked_;
};

// A line editor whose every change reaches the model at once, with a maximum length per column (0: none).
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CellDelegate(std::function<int(int column)> maxLength, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int(int)> maxLength_;
};

} // namespace orlamo
