// TSokrTable: the editor of abbreviation rules.
#pragma once

#include <QDialog>

namespace orlamo {

class TSokrTable : public QDialog {
    Q_OBJECT
public:
    explicit TSokrTable(QWidget* parent = nullptr);
};

} // namespace orlamo
