// The keyboard checks the window tests lean on: a caption read without its mark as the toolkit shows it, the
// mnemonic faults of a window (missing, doubled within a menu or among a window's buttons and menu bar), and the
// faults of its other keys (a picture button without a key or a hint naming it, a key taken twice or from a
// control).
#include "gui_fixture.h"
#include "keyboard_support.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orlamo::testing;

// Each test walks a table of cases, so a new rule is covered by adding a row. The caption test
// works on strings alone. The other two build a throwaway window for each row and compare only the
// number of complaints, putting their texts into the failure message. GuiApp() runs before the
// first widget there, because Qt widgets need an application object.
TEST(KeyboardSupport, CaptionWithoutItsMark) {
    struct Case {
        const char* caption;
        const char* shown;
    } cases[] = {
        {"&Обновить", "Обновить"},
        {"П&рервать", "Прервать"},
        {"в формате &TXT", "в формате TXT"},
        {"A && B", "A & B"},
        {"&A && B", "A & B"},
        {"A &&&B", "A &B"},
        {"Конец&", "Конец"},
        {"", ""},
        {"¶ ¬", "¶ ¬"},
    };
    for (const Case& c : cases) {
        // Marks are read from left to right: in "A &&&B" the first pair yields a literal ampersand
        // and the third marks B, giving "A &B".
        EXPECT_EQ(WithoutMnemonic(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
        // The toolkit's own reading: the letter after the mark is the mnemonic.
        const QKeySequence key = QKeySequence::mnemonic(QString::fromUtf8(c.caption));
        // Captions such as "A && B" or "Конец&" have no mnemonic, so the sequence is empty and
        // there is no letter to look for.
        if (!key.isEmpty()) {
            // Qt gives the mnemonic as Alt plus the upper-case letter. key() drops the Alt, and
            // ignoring case lets "П&рервать" match its small "р".
            EXPECT_TRUE(QString::fromUtf8(c.shown).contains(QChar(key[0].key()), Qt::CaseInsensitive)) << c.caption;
        }
    }
}

TEST(KeyboardSupport, FaultsOfAWindow) {
    GuiApp();
    struct Case {
        const char* what;
        std::vector<const char*> buttons, bar, menu;
        // Counts complaints, not controls: two buttons sharing one letter make 1.
        int faults;
    } cases[] = {
        {"all distinct", {"&Да", "&Нет"}, {"&Файл", "|"}, {"&Открыть", "&Сохранить"}, 0},
        {"a button without one", {"&Да", "Нет"}, {}, {}, 1},
        {"no letter needs none", {"¶ ¬", "&&"}, {"|"}, {}, 0},
        {"two buttons, one letter", {"&Да", "&Дальше"}, {}, {}, 1},
        {"the case does not matter", {"&да", "&Дальше"}, {}, {}, 1},
        {"a button and a menu bar entry", {"&Файлы"}, {"&Файл"}, {}, 1},
        {"Cyrillic and Latin are two keys", {"&XMLTV"}, {"&Хранить"}, {}, 0},
        {"twice in a menu", {}, {}, {"&Открыть", "&Отменить"}, 1},
        {"a menu item without one", {}, {}, {"Открыть"}, 1},
        {"two marks in one caption", {"&Да &нет"}, {}, {}, 1},
        {"a menu's own letters are its own", {"&Открыть"}, {}, {"&Открыть"}, 0},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so no letter carries over; the bar, menu and buttons are its
        // children and are destroyed with it.
        QWidget window;
        window.setObjectName(QStringLiteral("Window"));
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QMenuBar(&window);
        for (const char* entry : c.bar)
            bar->addAction(QString::fromUtf8(entry));
        // Hangs from no bar entry, so the check can reach it only as a child of the window.
        auto* menu = new QMenu(&window);
        for (const char* item : c.menu)
            menu->addAction(QString::fromUtf8(item));
        for (const char* caption : c.buttons)
            layout->addWidget(new QPushButton(QString::fromUtf8(caption), &window));
        EXPECT_EQ(MnemonicFaults(&window).size(), c.faults)
            << c.what << ": " << MnemonicFaults(&window).join(" / ").toStdString();
    }
}

TEST(KeyboardSupport, KeyFaultsOfAWindow) {
    GuiApp();
    const QKeySequence ctrlP(Qt::CTRL | Qt::Key_P), key(Qt::CTRL | Qt::ALT | Qt::Key_R), altD(Qt::ALT | Qt::Key_D);
    struct Button {
        const char* name;
        // A caption without letters, such as "¶ ¬", counts as a picture and still needs a key.
        const char* caption;
        QKeySequence key; // none: the caption's Alt+letter, if any
        const char* hint;
    };
    struct Case {
        const char* what;
        std::vector<Button> buttons;
        // Ctrl+P with a matching hint passes when listed in standard and is one fault when not; a
        // key listed in kept is a fault even if the hint names it.
        QList<QKeySequence> standard, kept;
        // Object names of the buttons excused from having a key.
        QStringList idle;
        int faults;
    } cases[] = {
        {"a picture with its key named", {{"Print", "", ctrlP, "Печать (Ctrl+P)"}}, {ctrlP}, {}, {}, 0},
        {"a picture without a key", {{"Print", "", {}, "Печать"}}, {}, {}, {}, 1},
        {"a button that does nothing needs none", {{"Idle", "", {}, ""}}, {}, {}, {"Idle"}, 0},
        {"a symbol is a picture", {{"Marks", "¶ ¬", {}, ""}}, {}, {}, {}, 1},
        {"the hint does not name the key", {{"Reread", "", key, "Перечитать"}}, {}, {}, {}, 1},
        {"one key, two buttons", {{"A", "", key, "A (Ctrl+Alt+R)"}, {"B", "", key, "B (Ctrl+Alt+R)"}}, {}, {}, {}, 1},
        {"a key and an Alt+letter", {{"A", "", altD, "A (Alt+D)"}, {"B", "&Dalee", {}, ""}}, {}, {}, {}, 1},
        {"a standard key not taken for its meaning", {{"Print", "", ctrlP, "Печать (Ctrl+P)"}}, {}, {}, {}, 1},
        {"a control's own key", {{"Reread", "", key, "Перечитать (Ctrl+Alt+R)"}}, {}, {key}, {}, 1},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setObjectName(QStringLiteral("Window"));
        auto* layout = new QVBoxLayout(&window);
        for (const Button& b : c.buttons) {
            auto* button = new QToolButton(&window);
            button->setObjectName(QString::fromUtf8(b.name));
            // Must come before setShortcut: setText replaces the shortcut with the caption's
            // mnemonic, or clears it when there is none, which would wipe the key of a picture
            // button.
            button->setText(QString::fromUtf8(b.caption));
            // Setting an empty key would erase the Alt+D that "&Dalee" has just received, and its
            // clash with button A would vanish.
            if (!b.key.isEmpty()) button->setShortcut(b.key);
            button->setToolTip(QString::fromUtf8(b.hint));
            layout->addWidget(button);
        }
        const QStringList faults = ShortcutFaults(&window, c.standard, c.kept, c.idle);
        EXPECT_EQ(faults.size(), c.faults) << c.what << ": " << faults.join(" / ").toStdString();
    }
}
