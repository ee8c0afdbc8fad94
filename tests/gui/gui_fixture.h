// What every window test shares: one offscreen application object, message boxes in hook mode, a private
// settings folder and a program folder of its own for the store.
#pragma once

#include "net/ui.h"
#include "platform/code_signature.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"
#include "ui/application_setup.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace orlamo::testing {

inline QApplication*& GuiAppObject() {
    static QApplication* app = nullptr;
    return app;
}

inline QApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!GuiAppObject()) {
        GuiAppObject() = new QApplication(argc, argv);
        ui::PrepareApplication(); // as the program does: the windows are tested as the user sees them
    }
    return *GuiAppObject();
}

// Ends the application object after the last test, while Qt's own statics (the input devices among them) still
// live: left to the end of the process, it would be destroyed after them and crash on the way out.
class GuiAppEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete GuiAppObject();
        GuiAppObject() = nullptr;
    }
};
inline ::testing::Environment* const kGuiAppEnvironment = ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

// Saves a picture of the window as NAME.png in the folder ORLAMO_SHOTS_DIR names, when it names one (to look at
// the windows as a user sees them); false only when a requested picture could not be written.
inline bool SaveShot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("ORLAMO_SHOTS_DIR");
    return dir.isEmpty() || w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Mouse events come from a device the test owns: the toolkit's stand-in device of the offscreen platform would
// outlive the application object and fail at exit.
class TestMouse {
public:
    void Send(QWidget* target, QEvent::Type type, QPointF at) {
        const bool down = type != QEvent::MouseButtonRelease && type != QEvent::MouseMove;
        QMouseEvent e(type, at, at, target->mapToGlobal(at), down ? Qt::LeftButton : Qt::NoButton,
                      down || type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &device_);
        QApplication::sendEvent(target, &e);
    }

private:
    QPointingDevice device_{QStringLiteral("test mouse"),
                            1,
                            QInputDevice::DeviceType::Mouse,
                            QPointingDevice::PointerType::Generic,
                            QInputDevice::Capability::Position,
                            1,
                            3};
};

class GuiTest : public ::testing::Test {
protected:
    GuiTest() { GuiApp(); } // before any widget of a derived fixture
    void SetUp() override {
        GuiApp();
        ui::Messages::SetHookMode(true);
        ui::Messages::ClearShown();
        ui::FileDialogs::SetLastFolder(QDir::currentPath()); // as at the start of a run
    }
    void TearDown() override { ui::Messages::ClearShown(); }

    std::string ExeDir() const { return dir_.path().string() + "/"; }

    // Texts of the messages shown so far, "caption|text".
    static std::vector<QString> ShownTexts() {
        std::vector<QString> r;
        for (const auto& m : ui::Messages::Shown())
            r.push_back(m.caption + "|" + m.text);
        return r;
    }

    // The visible top-level window of type W, or null.
    template <class W> static W* VisibleWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible()) return typed;
        return nullptr;
    }

    IsolatedUserConfig config_;
    TempDir dir_;
};

// A window test over a store of its own in the program folder, with one transaction started. Windows kept by a
// derived fixture go before the transaction and the store.
class GuiStoreTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        db = store::OpenOrCreateStore((dir_ / store::kStoreFileName).string(), store::kDefaultStorePassword);
        tx.emplace(db);
        tx->Start();
    }

    // A cell editor left open makes the toolkit create its stand-in keyboard under the application object, which
    // the fixture keeps to the end of the process; that device would then fail at exit. Call once the window is gone.
    static void DisposeStandInKeyboard() { delete const_cast<QInputDevice*>(QInputDevice::primaryKeyboard()); }

    store::Database db;
    std::optional<store::Transaction> tx;
};

// A user who is never asked: messages vanish, questions are answered No, nothing waits.
class NullUi : public net::Ui {
public:
    void Tell(std::string_view, std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void StatusLine(std::string_view) override {}
    void PumpMessages() override {}
};

// What a build trusting a throw-away update key adds at the end of every caption the main window sets.
inline QString BuildMark() {
    return platform::IsUnofficialBuild() ? QStringLiteral(" (неофициальная сборка)") : QString();
}

} // namespace orlamo::testing
