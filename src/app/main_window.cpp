// TForm1: construction, showing and closing.
#include "app/main_window.h"

#include "app/termination.h"
#include "platform/settings_store.h"
#include "rules/install_dialog.h"
#include "store/database.h"
#include "store/schema.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

namespace orlamo::app {

namespace {

QString BaseCaption() {
    return QStringLiteral("Телепрограммы v. 20.0 |");
}

} // namespace

TForm1::TForm1(std::string exeDir, QWidget* parent)
    : QMainWindow(parent), exeDir_(std::move(exeDir)), installation_(platform::ReadInstallationSettings(exeDir_)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(BaseCaption());
    resize(1017, 502);

    db_ = std::make_unique<store::Database>(
        store::OpenOrCreateStore(installation_.databaseLocation, installation_.databasePassword));
    tx_ = std::make_unique<store::Transaction>(*db_);
    // Now that the engine is loaded, a termination request closes the window like the user would.
    QuitOnTerminationSignals([this] {
        if (firstStartDialog_)
            firstStartDialog_->reject();
        else
            close();
    });

    if (!platform::Settings::KeyExists()) {
        db_->Detach();
        RunFirstStart();
    }
}

TForm1::~TForm1() {
    tx_.reset();
    db_.reset(); // pending work is committed as the connection closes
}

void TForm1::RunFirstStart() {
    TProgInstall dialog;
    firstStartDialog_ = &dialog;
    dialog.setWindowTitle(windowTitle() + QStringLiteral(" ") + dialog.windowTitle());
    dialog.SetFirstStart(true);
    connect(&dialog, &QDialog::finished, qApp, &QCoreApplication::quit);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    dialog.show();
    QApplication::exec();
    firstStartDialog_ = nullptr;
    firstStartEnded_ = true;
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    db_->Connect();
    tx_->Start();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    db_->Detach();
    emit Closed();
}

} // namespace orlamo::app
