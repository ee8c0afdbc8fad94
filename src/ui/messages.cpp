// Message boxes and file dialogs with test hooks.
#include "ui/messages.h"

#include "store/store_error.h"
#include "ui/desktop_notifications.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace orlamo::ui {

namespace {

// Shared by the message boxes, file dialogs and notifications. While `on` is set they open no
// window: they take scripted replies from the queues here and record what they were asked.
struct HookState {
    bool on = false;
    // Remembers that the environment switched the hooks on, so that SetHookMode(false) cannot
    // switch them off again.
    bool fromEnv = false;
    QString logPath;
    std::deque<Answer> answers;
    std::vector<ShownMessage> shown;
    std::function<void(const ShownMessage&)> whileShown;
    bool inWhileShown = false;
    // An entry without a value stands for a cancelled dialog; save and open dialogs draw from the
    // same queue.
    std::deque<std::optional<QString>> fileNames;
    std::vector<QString> askedDefaults;
    std::deque<QString> fileTypes;
    std::vector<QString> askedFilters;
    std::vector<ShownNotification> notifications;
    std::function<void()> lastNotificationClick;

    // The hooks go on before any call to SetHookMode when the variable is set and not empty; its
    // value becomes the log's path.
    HookState() {
        if (const char* p = std::getenv("ORLAMO_MESSAGE_LOG"); p && *p) {
            on = fromEnv = true;
            logPath = QString::fromLocal8Bit(p);
        }
    }
};

// Built at the first call, so the environment variable is read once, then; a later change to it
// has no effect.
HookState& State() {
    static HookState state;
    return state;
}

// The reply when nobody chose one: the refusing button where the set has one. Used for unscripted
// messages in hook mode and for a box that ends with no known button.
Answer DefaultAnswer(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    return Answer::Ok;
}

const char* AnswerName(Answer a) {
    switch (a) {
    case Answer::Ok:
        return "Ok";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Cancel:
        return "Cancel";
    }
    return "";
}

} // namespace

Answer Messages::Show(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
                      QWidget* parent) {
    return ShowQ(FromCp1251(text), FromCp1251(caption), buttons, icon, parent);
}

// In hook mode the reply comes from the queue and no box opens; otherwise a modal box runs and its
// button is translated back to an Answer. Without `defaultButton` the toolkit picks the button
// that has the focus.
Answer Messages::ShowQ(const QString& text, const QString& caption, Buttons buttons, Icon icon, QWidget* parent,
                       std::optional<Answer> defaultButton) {
    HookState& st = State();
    if (st.on) {
        // The fallback reply is fixed first, and a queued one replaces it. With an empty queue,
        // YesNo gives No, but YesNo with `defaultButton` Yes gives Yes.
        ShownMessage m{text, caption, buttons, icon, defaultButton.value_or(DefaultAnswer(buttons)), defaultButton};
        if (!st.answers.empty()) {
            m.answer = st.answers.front();
            st.answers.pop_front();
        }
        // Recorded before `whileShown` runs, so the callback already finds this message in
        // Shown(). The reply is returned from the local `m`, so the callback may clear the list.
        st.shown.push_back(m);
        if (!st.logPath.isEmpty()) {
            QFile f(st.logPath);
            // A log that cannot be opened is passed over and the message still gets its reply.
            // Line breaks in the text are written as a backslash and n.
            if (f.open(QIODevice::Append)) {
                f.write(
                    (caption + "|" + QString(text).replace('\n', "\\n") + "|" + AnswerName(m.answer) + "\n").toUtf8());
            }
        }
        // A message raised from inside the callback is recorded and answered but does not start
        // the callback again, which would otherwise recurse without end.
        if (st.whileShown && !st.inWhileShown) {
            st.inWhileShown = true;
            // Clears the flag in a destructor so that it is also reset when the callback throws;
            // otherwise no later message would run a callback.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{st.inWhileShown};
            const auto meanwhile = st.whileShown; // it may replace itself
            meanwhile(m);
        }
        return m.answer;
    }

    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    if (defaultButton) {
        switch (*defaultButton) {
        case Answer::Ok:
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Answer::Yes:
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Answer::No:
            box.setDefaultButton(QMessageBox::No);
            break;
        case Answer::Cancel:
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        }
    }
    // The program speaks Russian whatever translations the toolkit has.
    if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Да"));
    // button() gives null for a button the box was not given, hence the test before each text.
    if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Нет"));
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Отмена"));
    // Has to follow setWindowTitle, because the width is measured from the title, and precede
    // exec, which shows the box.
    KeepCaptionWhole(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return buttons == Buttons::Ok ? Answer::Ok : DefaultAnswer(buttons);
    }
}

// Estimates the window width that shows the whole title: a title 200 pixels wide in bold gives
// 350.
int CaptionWidth(const QWidget& window) {
    // The title bar's font is the window manager's, mostly a bold one of the window font's size; its buttons, the
    // window icon and the margins take about 150 pixels more.
    constexpr int kTitleBarRest = 150;
    QFont titleFont = window.font();
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(window.windowTitle()) + kTitleBarRest;
}

// Call it once the title and the layout are set; a later title is not measured.
void KeepCaptionWhole(QWidget& window) {
    const int width = CaptionWidth(window);
    // A window that sizes itself from its layout (a message box, a dialog of fixed size) is widened by a row as wide
    // as the caption needs; any other by its least width.
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The spacer takes a new row under the last one and spans all columns, so it widens the grid
    // as a whole and not one column.
    if (auto* grid = qobject_cast<QGridLayout*>(window.layout())) {
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (window.layout()) {
        window.layout()->addItem(spacer);
    } else {
        // A layout takes ownership of the spacer; here there is none to take it, so it is freed.
        delete spacer;
        // Only ever raises the least width: a window that already asks for more keeps its own.
        window.setMinimumWidth(std::max(window.minimumWidth(), width));
    }
}

void Messages::ShowError(const QString& text, QWidget* parent) {
    ShowQ(text, QApplication::applicationName(), Buttons::Ok, Icon::Error, parent);
}

void Messages::ShowError(const std::exception& e, QWidget* parent) {
    // Every error of the core carries Windows-1251 text; a store failure gets the user's words before the engine's.
    if (const auto* storeError = dynamic_cast<const store::StoreError*>(&e))
        ShowError(FromCp1251(store::ExplainForUser(*storeError)), parent);
    else
        ShowError(FromCp1251(e.what()), parent);
}

// Runs a handler so that no exception leaves it, since Qt does not support exceptions passing
// through its event loop. True only when the handler ran to its end; after a failure the message
// has already been shown.
bool Messages::RunGuarded(const std::function<void()>& handler, QWidget* parent) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ShowError(e, parent);
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to show, so the box comes
        // up with an empty one.
        ShowError(QString(), parent);
    }
    return false;
}

// Starts a fresh script: queued replies, the callback and the notifications are dropped. The
// messages, default names and filters recorded so far stay until ClearShown.
void Messages::SetHookMode(bool on) {
    HookState& st = State();
    st.on = on || st.fromEnv;
    st.whileShown = nullptr;
    st.answers.clear();
    st.fileNames.clear();
    st.fileTypes.clear();
    st.notifications.clear();
    st.lastNotificationClick = nullptr;
}

void Messages::SetNextAnswer(Answer a) {
    State().answers.push_back(a);
}
void Messages::SetWhileShown(std::function<void(const ShownMessage&)> meanwhile) {
    State().whileShown = std::move(meanwhile);
}
// A reference to the live list: later messages add to it, which may invalidate references to its
// elements.
const std::vector<ShownMessage>& Messages::Shown() {
    return State().shown;
}

void Messages::ClearShown() {
    State().shown.clear();
    State().askedDefaults.clear();
    State().askedFilters.clear();
}

namespace {

// Starts as the working directory at first use and is shared by the save and open dialogs.
QString& LastFolderRef() {
    static QString folder = QDir::currentPath();
    return folder;
}

// Remembers the folder of a chosen name and passes the name on unchanged. A relative name counts
// from the last folder: with /home/a, "b/c.txt" makes it /home/a/b. A cancelled or empty choice
// leaves it alone.
std::optional<QString> Confirmed(std::optional<QString> name) {
    if (name && !name->isEmpty()) LastFolderRef() = QFileInfo(QDir(LastFolderRef()), *name).absolutePath();
    return name;
}

} // namespace

namespace {

// The size, type and time columns of the file dialog's list in Russian, over the toolkit's file system model (which
// writes them in the machine's locale).
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Other roles, such as icons and alignment, pass through untouched, as does everything
        // when the source is not a file system model.
        if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
        // The file system model understands only its own indexes, not the proxy's.
        const QModelIndex source = mapToSource(index);
        // Columns of QFileSystemModel: 0 name, 1 size, 2 type, 3 time of change.
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QString() : RussianFileSize(files->size(source));
        case 2:
            return files->isDir(source) ? QStringLiteral("Папка") : QIdentityProxyModel::data(index, role);
        case 3:
            return QLocale(QLocale::Russian, QLocale::Russia)
                .toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

// Below 1024 a whole count of bytes, above it two decimals with the Russian comma: 1536 gives
// "1,50 КБ".
QString RussianFileSize(qint64 bytes) {
    if (bytes < 1024) {
        // "байта" after 2, 3 and 4 (not 12, 13, 14); "байт" after every other number.
        const qint64 last = bytes % 10, lastTwo = bytes % 100;
        // 22 ends in 2 and gives "22 байта"; 112 also ends in 2, but its last two digits are 12,
        // so it gives "112 байт".
        const bool few = last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
        return QString::number(bytes) + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
    }
    const char* units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes just grow in ТБ. 1048576 bytes start as 1024 КБ, and
    // one pass makes them "1,00 МБ".
    for (; value >= 1024 && unit + 1 < std::size(units); ++unit)
        value /= 1024;
    return QLocale(QLocale::Russian, QLocale::Russia).toString(value, 'f', 2) + QLatin1Char(' ') +
           QString::fromUtf8(units[unit]);
}

void FileDialogs::ShowInRussian(QFileDialog& dialog) {
    // The toolkit's own dialog, whose list the program can reach (a desktop's native dialog speaks its language).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent, so the two are destroyed together.
    dialog.setProxyModel(new RussianFileColumns(&dialog));
    // Each column of the list as wide as its texts, once a folder's files are read.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // Both lookups go by the dialog's inner structure and may find nothing; the columns then keep
    // their widths.
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (view && files)
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
            for (int c = 0; c < view->header()->count(); ++c)
                view->resizeColumnToContents(c);
        });
}

std::optional<QString> FileDialogs::ChooseSaveFile(const QString& caption, const QString& defaultName,
                                                   const QString& filter, QWidget* parent, QString* selectedFilter) {
    HookState& st = State();
    if (st.on) {
        st.askedDefaults.push_back(defaultName);
        st.askedFilters.push_back(filter);
        // An empty queue acts as a cancelled dialog; the name and filter asked for are already
        // recorded.
        if (st.fileNames.empty()) return std::nullopt;
        auto name = st.fileNames.front();
        st.fileNames.pop_front();
        // The type defaults to the first filter: "A (*.a);;B (*.b)" gives "A (*.a)". A queued type
        // is used up only together with a name, so a cancelled dialog leaves it for the next one.
        QString type = filter.section(QStringLiteral(";;"), 0, 0);
        if (name && !st.fileTypes.empty()) {
            type = st.fileTypes.front();
            st.fileTypes.pop_front();
        }
        if (selectedFilter) *selectedFilter = type;
        return Confirmed(std::move(name));
    }
    // A default name with a slash is used as it is; a bare one is placed in the last folder.
    const QString start =
        defaultName.contains(QLatin1Char('/')) ? defaultName : QDir(LastFolderRef()).filePath(defaultName);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog accepts the name of an existing file without asking, so whether to replace it is
    // left to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    ShowInRussian(dialog);
    // `selectedFilter` works both ways: its value preselects a type, and an accepted dialog writes
    // back the type chosen.
    if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) return std::nullopt;
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return Confirmed(dialog.selectedFiles().value(0));
}

std::optional<QString> FileDialogs::ChooseOpenFile(const QString& caption, const QString& filter, QWidget* parent) {
    HookState& st = State();
    if (st.on) {
        // The open dialog has no default name; the empty entry still marks in the list that it was
        // asked for.
        st.askedDefaults.push_back(QString());
        if (st.fileNames.empty()) return std::nullopt;
        auto name = st.fileNames.front();
        st.fileNames.pop_front();
        return Confirmed(std::move(name));
    }
    QFileDialog dialog(parent, caption, LastFolderRef(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ShowInRussian(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) return std::nullopt;
    return Confirmed(dialog.selectedFiles().value(0));
}

QString FileDialogs::LastFolder() {
    return LastFolderRef();
}

void FileDialogs::SetLastFolder(const QString& folder) {
    LastFolderRef() = folder;
}

void FileDialogs::SetNextFileName(std::optional<QString> name) {
    State().fileNames.push_back(std::move(name));
}
const std::vector<QString>& FileDialogs::AskedDefaults() {
    return State().askedDefaults;
}
void FileDialogs::SetNextFileType(QString filter) {
    State().fileTypes.push_back(std::move(filter));
}
const std::vector<QString>& FileDialogs::AskedFilters() {
    return State().askedFilters;
}

namespace {

NotificationWay& LastWayRef() {
    static NotificationWay way = NotificationWay::None;
    return way;
}

// The system tray's balloon; where there is no tray (GNOME's default) the notification goes nowhere.
void ShowInTray(const QString& title, const QString& text, std::function<void()> onClick) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        LastWayRef() = NotificationWay::Nowhere;
        return;
    }
    // One tray icon for the run, made at the first notification; a click on the message runs the latest action.
    static QSystemTrayIcon* tray = nullptr;
    // Kept outside the connection, which is made once, so each notification can replace the
    // action; a click on an older balloon thus runs the newest one.
    static std::function<void()> clicked;
    if (!tray) {
        tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        tray->setToolTip(kApplicationTitle);
        QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [] {
            if (clicked) clicked();
        });
    }
    clicked = std::move(onClick);
    tray->show();
    tray->showMessage(title, text, QApplication::windowIcon());
    LastWayRef() = NotificationWay::Tray;
}

} // namespace

void Notifications::Show(const QString& title, const QString& text, std::function<void()> onClick) {
    HookState& st = State();
    if (st.on) {
        st.notifications.push_back({title, text});
        st.lastNotificationClick = std::move(onClick);
        LastWayRef() = NotificationWay::Recorded;
        return;
    }
    // Set before Notify, which calls back at once when there is no session bus; set afterwards, it
    // would overwrite that result.
    LastWayRef() = NotificationWay::Pending;
    // `onClick` is copied, not moved: the service gets one copy and the callback keeps another for
    // the tray, tried only when the service did not take the notification.
    DesktopNotifications::Instance().Notify(title, text, onClick, [title, text, onClick](bool shown) {
        if (shown)
            LastWayRef() = NotificationWay::Desktop;
        else
            ShowInTray(title, text, onClick);
    });
}

// Stays Pending until the service answers, so a reading right after Show may not be final.
NotificationWay Notifications::LastWay() {
    return LastWayRef();
}

const std::vector<ShownNotification>& Notifications::Shown() {
    return State().notifications;
}

void Notifications::ClickLast() {
    // Works on a copy, because the action may itself show a notification or reset the hooks and so
    // replace the stored one.
    if (const auto action = State().lastNotificationClick) action();
}

} // namespace orlamo::ui
