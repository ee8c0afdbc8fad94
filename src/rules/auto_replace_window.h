// TAutoReplace: the editor of auto-replace categories.
#pragma once

#include <QDialog>

namespace orlamo {

class TAutoReplace : public QDialog {
    Q_OBJECT
public:
    explicit TAutoReplace(QWidget* parent = nullptr);
};

} // namespace orlamo
