// The desktop's notification service, org.freedesktop.Notifications on the session bus: a notification sent to it
// stands in the desktop's own list (GNOME, KDE, XFCE ...), and a click on it runs the action it was sent with.
#pragma once

#include <QDBusAbstractInterface>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace orlamo::ui {

// The service's interface, with its two signals as the toolkit's signals (the bus connects them by name).
class NotificationsInterface : public QDBusAbstractInterface {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    explicit NotificationsInterface(QObject* parent);

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // The one sender of the run, on the session bus the process was started with.
    static DesktopNotifications& Instance();

    // Sends a notification of the program ("Orlamo", its icon and menu entry) without waiting for the answer.
    // `onClick` runs when the user clicks it. `answered` is told once whether a notification service took it:
    // false when there is no session bus or nothing there owns the service's name (or it answered an error).
    void Notify(const QString& title, const QString& text, std::function<void()> onClick,
                std::function<void(bool)> answered);

private:
    DesktopNotifications();
    NotificationsInterface* service_;
    std::map<uint, std::function<void()>> clicks_; // the actions of the notifications still shown, by their id
};

} // namespace orlamo::ui
