// Row dragging by the fixed cell.
#include "ui/row_drag.h"

#include <QMouseEvent>
#include <QTableView>

namespace orlamo::ui {

RowDrag::RowDrag(QTableView* view, int fixedColumn, std::function<void(int, int)> move)
    : QObject(view), view_(view), viewport_(view->viewport()), fixedColumn_(fixedColumn), move_(std::move(move)) {
    viewport_->installEventFilter(this);
}

bool RowDrag::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse buttons matter, and nothing of the view is touched before that is known: the viewport also
    // sends events while the view is being destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    if (watched != viewport_) return false;
    if (type == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && at.isValid() && at.column() == fixedColumn_) {
            dragRow_ = at.row();
            viewport_->setCursor(Qt::ClosedHandCursor);
            return true;
        }
    } else if (dragRow_ >= 0) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        const int from = dragRow_;
        dragRow_ = -1;
        viewport_->unsetCursor();
        if (at.isValid() && at.row() != from) move_(from, at.row());
        return true;
    }
    return false;
}

} // namespace orlamo::ui
