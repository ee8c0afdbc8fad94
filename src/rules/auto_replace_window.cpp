// TAutoReplace: the editor of auto-replace categories.
#include "rules/auto_replace_window.h"

namespace orlamo {

TAutoReplace::TAutoReplace(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AutoReplace"));
}

} // namespace orlamo
