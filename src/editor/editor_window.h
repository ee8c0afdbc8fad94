// TChenelTab: the editor window of one programme or a day gluing.
#pragma once

#include <QDialog>

namespace orlamo {

class TChenelTab : public QDialog {
    Q_OBJECT
public:
    explicit TChenelTab(QWidget* parent = nullptr);
};

} // namespace orlamo
