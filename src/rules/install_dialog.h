// TProgInstall: the account and proxy settings dialog.
#pragma once

#include <QDialog>

namespace orlamo {

class TProgInstall : public QDialog {
    Q_OBJECT
public:
    explicit TProgInstall(QWidget* parent = nullptr);

    // On the first start of an installation the dialog stands in for the main window: closing it ends the program.
    void SetFirstStart(bool on) { firstStart_ = on; }
    bool FirstStart() const { return firstStart_; }

private:
    bool firstStart_ = false;
};

} // namespace orlamo
