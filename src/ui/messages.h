// Every message box and file dialog of the program goes through here. Tests answer them in advance
// (setNextAnswer / setNextFileName) and read what was shown; in hook mode no real dialog ever opens.
#pragma once

#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace orlamo::ui {

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No, Cancel };

struct ShownMessage {
    QString text;
    QString caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer answer = Answer::Ok;
    std::optional<Answer> defaultButton; // as asked for; none: the toolkit's own choice
};

class Messages {
public:
    // Shows a modal message box on top of all windows and returns the button pressed. Texts are
    // Windows-1251 bytes (the core's texts) or QStrings. `defaultButton` is the one Enter presses (and, in hook
    // mode, the answer when none is queued).
    static Answer Show(const std::string& text, const std::string& caption, Buttons buttons = Buttons::Ok,
                       Icon icon = Icon::None, QWidget* parent = nullptr);
    static Answer ShowQ(const QString& text, const QString& caption, Buttons buttons = Buttons::Ok,
                        Icon icon = Icon::None, QWidget* parent = nullptr,
                        std::optional<Answer> defaultButton = std::nullopt);
    // The application's standard error display: the error's text in a box with the application title.
    static void ShowError(const QString& text, QWidget* parent = nullptr);
    // The same for an error of the core (Windows-1251 text); a store failure the user can cause or meet is told in
    // the user's words first, the engine's text below.
    static void ShowError(const std::exception& e, QWidget* parent = nullptr);
    // Runs a window's handler; an error that escapes it is shown by ShowError and false returned.
    static bool RunGuarded(const std::function<void()>& handler, QWidget* parent = nullptr);

    // Hook mode: boxes are recorded and answered from the queue (the default button when it is empty)
    // instead of shown. Switched on by tests, or for a whole process by the environment variable
    // ORLAMO_MESSAGE_LOG, which names a file each shown message is appended to ("caption|text|answer").
    static void SetHookMode(bool on);
    static void SetNextAnswer(Answer a);
    // Hook mode: `meanwhile` runs each time a box is shown, before its answer is returned, as the event loop of a
    // real modal box runs what comes while it is open (timer ticks, clicks). Boxes shown from inside it do not run
    // it again. Cleared by SetHookMode; empty to stop.
    static void SetWhileShown(std::function<void(const ShownMessage&)> meanwhile);
    static const std::vector<ShownMessage>& Shown();
    static void ClearShown();
};

class FileDialogs {
public:
    // Asks for the name of a file to save; nullopt when the user cancels. `filter` is a Qt name filter (several
    // joined by ";;"); `selectedFilter`, when given, receives the one the user left chosen. A `defaultName`
    // without a folder opens in LastFolder(); a confirmed name moves LastFolder() to its folder.
    static std::optional<QString> ChooseSaveFile(const QString& caption, const QString& defaultName,
                                                 const QString& filter = {}, QWidget* parent = nullptr,
                                                 QString* selectedFilter = nullptr);
    // Asks for an existing file to open, from LastFolder(); nullopt when the user cancels. In hook mode it takes
    // its answer from the same queue as ChooseSaveFile (and records an empty default name).
    static std::optional<QString> ChooseOpenFile(const QString& caption, const QString& filter = {},
                                                 QWidget* parent = nullptr);
    // The folder of the last save dialog confirmed in this run, shared by every window (the editor's save and the
    // list's export); at first the working folder.
    static QString LastFolder();
    static void SetLastFolder(const QString& folder);
    // Hook mode (shared with Messages): the queued names are returned in order; an empty queue cancels.
    static void SetNextFileName(std::optional<QString> name);
    static const std::vector<QString>& AskedDefaults();
    // Hook mode: the file type chosen with the next confirmed name; without one, the first type offered.
    static void SetNextFileType(QString filter);
    // Hook mode: the `filter` of each dialog asked for, in order (cleared with the shown messages).
    static const std::vector<QString>& AskedFilters();
    // What the toolkit's own file dialog shows in the machine's locale made Russian: sizes ("4,88 КБ", "12 байт"),
    // times ("04.01.2027 10:05") and folders ("Папка"). Every dialog of ChooseSaveFile and ChooseOpenFile gets it.
    static void ShowInRussian(QFileDialog& dialog);
};

// A file size as a Russian Windows desk reads it: bytes up to 1023 ("1 байт", "2 байта", "5 байт"), then КБ, МБ,
// ГБ or ТБ (of 1024) with two decimals after a comma.
QString RussianFileSize(qint64 bytes);

// The width a window needs for its caption to stand whole in the title bar, beside the window manager's buttons.
int CaptionWidth(const QWidget& window);
// Widens a window (once) so that its caption stands whole: a message box or a dialog of fixed size is otherwise only
// as wide as its contents. Every box Messages shows gets it.
void KeepCaptionWhole(QWidget& window);

// A desktop notification: a message of the system tray that does not wait for an answer. Clicking it runs the
// action it was shown with (bringing the window to the front).
struct ShownNotification {
    QString title;
    QString text;
};

// Where the last notification went: recorded (hook mode), to the desktop's notification service, to the system
// tray, or nowhere (neither is there); Pending while the service has not answered yet.
enum class NotificationWay { None, Recorded, Pending, Desktop, Tray, Nowhere };

class Notifications {
public:
    // Shows the notification through the desktop's notification service (org.freedesktop.Notifications on the
    // session bus), else through the system tray when there is one (else nowhere); in the Messages hook mode it is
    // recorded instead and ClickLast() stands for the user's click.
    static void Show(const QString& title, const QString& text, std::function<void()> onClick);
    static const std::vector<ShownNotification>& Shown();
    static void ClickLast();
    static NotificationWay LastWay();
};

} // namespace orlamo::ui
