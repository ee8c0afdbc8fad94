// Row dragging by the fixed cell.
#include "ui/row_drag.h"

#include <QMouseEvent>
#include <QTableView>

namespace orlamo::ui {

RowDrag::RowDrag(QTableView* view, int fixedColumn, std::function<void(int, int)> move)
    : QObject(view), view_(view), fixedColumn_(fixedColumn), move_(std::move(move)) {
    view_->viewport()->installEventFilter(this);
}

bool RowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && at.isValid() && at.column() == fixedColumn_) {
            dragRow_ = at.row();
            view_->viewport()->setCursor(Qt::ClosedHandCursor);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && dragRow_ >= 0) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        const int from = dragRow_;
        dragRow_ = -1;
        view_->viewport()->unsetCursor();
        if (at.isValid() && at.row() != from) move_(from, at.row());
        return true;
    }
    return false;
}

} // namespace orlamo::ui
