// Notifications through the desktop's notification service, against a private session bus (dbus-daemon with a
// session configuration of its own, so no real service can be started on it) and a small stand-in of the service
// that records what it got and plays the user's click.
#include "gui_fixture.h"
#include "ui/messages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QWidget>
#include <QtTest/QTest>
#include <vector>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// What the stand-in got with one Notify call.
struct Received {
    QString app, icon, summary, body;
    uint replaces = 0;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// org.freedesktop.Notifications at its path, answering Notify with ids from 1 up.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    std::vector<Received> received;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QList<QVariant> a = message.arguments();
            received.push_back({a[0].toString(), a[2].toString(), a[3].toString(), a[4].toString(), a[1].toUInt(),
                                a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]), a[7].toInt()});
            connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(received.size()))));
            return true;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }
};

class DesktopNotificationsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        const auto daemon = FindOnPath("dbus-daemon");
        if (daemon.empty()) GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        WriteFile(dir_ / "session.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir=" +
                      dir_.path().string() +
                      "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        bus_.start(QString::fromStdString(daemon.string()),
                   {QStringLiteral("--config-file=") + QString::fromStdString((dir_ / "session.conf").string()),
                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForStarted());
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        // The program's own connection is the session bus of its environment, made at its first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "a session bus was used before this test";
        ui::Messages::SetHookMode(false);
    }
    void TearDown() override {
        ui::Messages::SetHookMode(true);
        if (server_) {
            server_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        }
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished();
        }
        GuiTest::TearDown();
    }

    // The stand-in on its own connection, owning the service's name.
    void StartServer() {
        server_.emplace(QDBusConnection::connectToBus(address_, QStringLiteral("fake-notifications")));
        ASSERT_TRUE(server_->isConnected());
        ASSERT_TRUE(server_->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake_));
        ASSERT_TRUE(server_->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    // The user's click on notification `id` (or a signal about it), as the service sends it.
    void Emit(const char* member, const QList<QVariant>& args) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(member));
        signal.setArguments(args);
        ASSERT_TRUE(server_->send(signal));
    }

    TempDir dir_;
    QProcess bus_;
    QString address_;
    FakeNotificationServer fake_;
    std::optional<QDBusConnection> server_;
};

} // namespace

// The notification goes to the desktop's service with the program's name, icon and menu entry and a default
// action; the user's click on it brings the window back; a click on a notification already closed, on another
// program's notification, or on another action does nothing.
TEST_F(DesktopNotificationsTest, GoesToTheDesktopsServiceAndAClickBringsTheWindowBack) {
    StartServer();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Телепрограммы"));
    window.showMinimized();
    int clicks = 0;
    auto bringBack = [&] {
        ++clicks;
        window.showNormal();
        window.raise();
        window.activateWindow();
    };
    ui::Notifications::Show(QStringLiteral("Orlamo"), QStringLiteral("Загружено новых программ: 3"), bringBack);
    QTRY_COMPARE(ui::Notifications::LastWay(), ui::NotificationWay::Desktop);
    ASSERT_EQ(fake_.received.size(), 1u);
    const Received& got = fake_.received[0];
    EXPECT_EQ(got.app, QStringLiteral("Orlamo"));
    EXPECT_EQ(got.icon, QStringLiteral("orlamo"));
    EXPECT_EQ(got.summary, QStringLiteral("Orlamo"));
    EXPECT_EQ(got.body, QStringLiteral("Загружено новых программ: 3"));
    EXPECT_EQ(got.replaces, 0u);
    ASSERT_GE(got.actions.size(), 2);
    EXPECT_EQ(got.actions[0], QStringLiteral("default"));
    EXPECT_EQ(got.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("orlamo"));
    EXPECT_EQ(got.timeout, -1);
    EXPECT_TRUE(ui::Notifications::Shown().empty()); // nothing recorded outside hook mode

    Emit("ActionInvoked", {7u, QStringLiteral("default")}); // another program's notification
    Emit("ActionInvoked", {1u, QStringLiteral("other")});
    Emit("ActionInvoked", {1u, QStringLiteral("default")});
    QTRY_COMPARE(clicks, 1);
    EXPECT_FALSE(window.isMinimized());

    ui::Notifications::Show(QStringLiteral("Orlamo"), QStringLiteral("Загружено новых программ: 1"), bringBack);
    QTRY_COMPARE(fake_.received.size(), 2u);
    Emit("NotificationClosed", {2u, 1u}); // it expired: a late click on it is no one's
    Emit("ActionInvoked", {2u, QStringLiteral("default")});
    Emit("ActionInvoked", {1u, QStringLiteral("default")}); // the first is still shown
    QTRY_COMPARE(clicks, 2);
    QTest::qWait(50);
    EXPECT_EQ(clicks, 2);
}

// Former bug: notifications went only to a system tray and were dropped where there is none. With no service on
// the bus the tray is the fallback; the offscreen platform has no tray either, so it goes nowhere, quietly.
TEST_F(DesktopNotificationsTest, WithoutAServiceTheTrayIsTheFallback) {
    ui::Notifications::Show(QStringLiteral("Orlamo"), QStringLiteral("Загружено новых программ: 2"), [] {});
    EXPECT_EQ(ui::Notifications::LastWay(), ui::NotificationWay::Pending);
    QTRY_COMPARE(ui::Notifications::LastWay(), ui::NotificationWay::Nowhere);
    EXPECT_TRUE(fake_.received.empty());
    EXPECT_TRUE(ui::Messages::Shown().empty());
}

// The windows tell the desktop their menu entry, so a Wayland desktop matches them to it.
TEST_F(DesktopNotificationsTest, TheApplicationNamesItsMenuEntry) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("orlamo"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ORLAMO_SOURCE_DIR) / "data" / "orlamo.desktop"));
}
