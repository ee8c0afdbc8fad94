// TProgInstall: the account and proxy settings dialog.
#include "rules/install_dialog.h"

namespace orlamo {

TProgInstall::TProgInstall(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgInstall"));
    setWindowTitle(QStringLiteral("Регистрационные данные"));
}

} // namespace orlamo
