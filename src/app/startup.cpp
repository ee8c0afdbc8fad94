// Start-up: works out ExeDir and the folders of the store and Orlamo.ini, refuses a second copy, installs a pending
// update when started as "new.exe", otherwise creates the main window and, on the first start of an installation, runs
// the account dialog alone; else creates the other five windows in their fixed order and runs the event loop until the
// main window closes.
#include "app/startup.h"

#include "app/account_dialog.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/termination.h"
#include "app/update_swap.h"
#include "editor/editor_window.h"
#include "editor/replace_form.h"
#include "platform/cp1251.h"
#include "platform/exe_path.h"
#include "platform/process_list.h"
#include "platform/program_folders.h"
#include "platform/settings_store.h"
#include "rules/auto_replace_window.h"
#include "rules/sokr_table_window.h"
#include "ui/application_setup.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace orlamo::app {

namespace {

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The six windows live for the whole run and are destroyed in reverse order of creation.
struct Windows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TChenelTab> chenelTab;
    std::unique_ptr<TAutoReplace> autoReplace;
    std::unique_ptr<TReplaceForm> replaceForm;
    std::unique_ptr<TSokrTable> sokrTable;
    std::unique_ptr<TProgInstall> progInstall;

    ~Windows() {
        progInstall.reset();
        sokrTable.reset();
        replaceForm.reset();
        autoReplace.reset();
        chenelTab.reset();
        form1.reset();
    }
};

// ORLAMO_WINDOW_LOG names a file each top-level window the start-up shows is appended to ("object name|title"): how
// a test that runs the installed program sees which window it opened.
void LogShownWindow(const QWidget& window) {
    const QString path = qEnvironmentVariable("ORLAMO_WINDOW_LOG");
    if (path.isEmpty()) return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((window.objectName() + QLatin1Char('|') + window.windowTitle() + QLatin1Char('\n')).toUtf8());
}

int RunNormal(QApplication& app, const platform::ProgramFolders& folders, const std::optional<QString>& file) {
    QApplication::setApplicationName(ui::kApplicationTitle);
    app.setQuitOnLastWindowClosed(false);
    Windows w;
    w.form1 = std::make_unique<TForm1>(folders);
    if (RunFirstStart(*w.form1)) return 0; // the account dialog ran instead of the main window
    w.chenelTab = std::make_unique<TChenelTab>();
    w.autoReplace = std::make_unique<TAutoReplace>();
    w.replaceForm = std::make_unique<TReplaceForm>();
    w.sokrTable = std::make_unique<TSokrTable>();
    w.progInstall = std::make_unique<TProgInstall>();
    w.form1->Attach(MainWindowPeers{w.chenelTab.get(), w.autoReplace.get(), w.replaceForm.get(), w.sokrTable.get(),
                                    w.progInstall.get()});
    QObject::connect(w.form1.get(), &TForm1::Closed, &app, &QCoreApplication::quit);
    w.form1->show();
    LogShownWindow(*w.form1);
    // A file the desktop opened the program with is imported once the window stands.
    if (file)
        QTimer::singleShot(0, w.form1.get(), [form = w.form1.get(), name = *file] { form->ImportXmltvFile(name); });
    app.exec();
    return 0;
}

} // namespace

std::optional<QString> FileToOpen(const QStringList& arguments) {
    if (arguments.size() != 2 || arguments[1].isEmpty() || arguments[1].startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QUrl url(arguments[1]);
    return url.isLocalFile() ? url.toLocalFile() : arguments[1];
}

bool RunFirstStart(TForm1& form) {
    if (platform::Settings::KeyExists()) return false;
    form.IBDatabase1().Detach();
    TProgInstall dialog;
    QuitOnTerminationSignals([d = QPointer<TProgInstall>(&dialog)] {
        if (d) d->reject();
    });
    dialog.setWindowTitle(form.Caption(QStringLiteral(" ") + dialog.windowTitle()));
    ui::KeepCaptionWhole(dialog); // the main window's long caption, whole in the dialog's title bar
    dialog.SetFirstStart(true);
    dialog.SetHttp(form.Http.get());
    QObject::connect(&dialog, &TProgInstall::ApplicationEndRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.show();
    LogShownWindow(dialog);
    QApplication::exec();
    return true;
}

int RunStartUp(int argc, char** argv) {
    // Without a display the toolkit would abort the process (exit 134) with words of its own.
    if (const std::optional<std::string> why = MissingDisplay(argc, argv)) {
        const std::string text = NoDisplayMessage(*why);
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    ui::PrepareApplication();
    try {
        const std::string exePath = platform::ExePath();
        const std::string exeDir = platform::ExeDir();
        const std::string own = cp1251::Lower(FileNameOf(exePath));
        // Only this user's copies of this very file count: another installation, or another user's copy of this
        // one, runs on its own store and settings and blocks nothing.
        if (platform::CountCopies(own, exePath) >= 2) {
            ui::Messages::ShowQ(QStringLiteral("Программа уже ОТКРЫТА!\nНе допускается запускать несколько копий "
                                               "программ."),
                                QStringLiteral("Ошибка загрузки"), ui::Buttons::Ok, ui::Icon::Error);
            return 0;
        }
        if (exePath == exeDir + platform::kUpdateFileName) {
            RunUpdateSwap(exeDir, SystemSwapOps());
            return 0;
        }
        // The installed program has started: the old program a swap kept as the way back can go.
        if (exePath == exeDir + kExeFileName) RemoveReplacedProgram(exeDir, SystemSwapOps());
        return RunNormal(app, platform::FoldersOfThisProgram(), FileToOpen(QCoreApplication::arguments()));
    } catch (const std::exception& e) {
        ui::Messages::ShowError(e);
    } catch (...) {
        ui::Messages::ShowError(QString());
    }
    return 0;
}

} // namespace orlamo::app
