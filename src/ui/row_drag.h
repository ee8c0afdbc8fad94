// Moving a grid's rows as the user drags them by the fixed cell at the left ("№"): pressed on that cell, released
// on another row, the row moves there. The grid's other cells keep their own mouse handling.
#pragma once

#include <QObject>
#include <functional>

class QTableView;
class QWidget;

namespace orlamo::ui {

class RowDrag : public QObject {
    Q_OBJECT
public:
    // `move` gets the model rows the drag started and ended on (never the same row); it belongs to `view`.
    RowDrag(QTableView* view, int fixedColumn, std::function<void(int from, int to)> move);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* view_;
    QWidget* viewport_; // the view's viewport, kept so that a late event needs nothing of the view
    int fixedColumn_;
    std::function<void(int, int)> move_;
    int dragRow_ = -1;
};

} // namespace orlamo::ui
