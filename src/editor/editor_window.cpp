// TChenelTab: the editor window of one programme or a day gluing.
#include "editor/editor_window.h"

namespace orlamo {

TChenelTab::TChenelTab(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChenelTab"));
}

} // namespace orlamo
