// TReplaceForm: the find-and-replace dialog of the editor.
#pragma once

#include <QDialog>

namespace orlamo {

class TReplaceForm : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceForm(QWidget* parent = nullptr);
};

} // namespace orlamo
