// Notifications through org.freedesktop.Notifications: Notify sent asynchronously, ActionInvoked and
// NotificationClosed followed for the program's own notifications.
#include "ui/desktop_notifications.h"

#include "ui/widgets.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace orlamo::ui {

namespace {

// The action a click on the notification's body invokes (the "default" action of the desktop's notification protocol).
const QString kDefaultAction = QStringLiteral("default");

} // namespace

NotificationsInterface::NotificationsInterface(QObject* parent)
    : QDBusAbstractInterface(QString::fromLatin1(kService), QString::fromLatin1(kPath), kService,
                             QDBusConnection::sessionBus(), parent) {}

DesktopNotifications& DesktopNotifications::Instance() {
    static auto* instance = new DesktopNotifications; // lives with the process's session bus connection
    return *instance;
}

DesktopNotifications::DesktopNotifications() : service_(new NotificationsInterface(this)) {
    connect(service_, &NotificationsInterface::ActionInvoked, this, [this](uint id, const QString& action) {
        const auto it = clicks_.find(id);
        if (it == clicks_.end() || action != kDefaultAction) return;
        const std::function<void()> click = it->second;
        if (click) click();
    });
    connect(service_, &NotificationsInterface::NotificationClosed, this,
            [this](uint id, uint /*reason*/) { clicks_.erase(id); });
}

void DesktopNotifications::Notify(const QString& title, const QString& text, std::function<void()> onClick,
                                  std::function<void(bool)> answered) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (answered) answered(false);
        return;
    }
    // The menu entry's name ties the notification to the program in the desktop's settings and list.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    const QStringList actions{kDefaultAction, QStringLiteral("Открыть")};
    QDBusPendingCall call = service_->asyncCall(QStringLiteral("Notify"), kApplicationTitle, 0u,
                                                QStringLiteral("orlamo"), title, text, actions, hints, -1);
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onClick = std::move(onClick), answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (!reply.isError()) clicks_[reply.value()] = onClick;
                if (answered) answered(!reply.isError());
            });
}

} // namespace orlamo::ui
