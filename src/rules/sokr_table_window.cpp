// TSokrTable: the editor of abbreviation rules.
#include "rules/sokr_table_window.h"

namespace orlamo {

TSokrTable::TSokrTable(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SokrTable"));
}

} // namespace orlamo
