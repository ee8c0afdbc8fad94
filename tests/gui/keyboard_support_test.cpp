// The keyboard checks the window tests lean on: a caption read without its mark as the toolkit shows it, and the
// mnemonic faults of a window (missing, doubled within a menu or among a window's buttons and menu bar).
#include "gui_fixture.h"
#include "keyboard_support.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orlamo::testing;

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
        EXPECT_EQ(WithoutMnemonic(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
        // The toolkit's own reading: the letter after the mark is the mnemonic.
        const QKeySequence key = QKeySequence::mnemonic(QString::fromUtf8(c.caption));
        if (!key.isEmpty()) {
            EXPECT_TRUE(QString::fromUtf8(c.shown).contains(QChar(key[0].key()), Qt::CaseInsensitive)) << c.caption;
        }
    }
}

TEST(KeyboardSupport, FaultsOfAWindow) {
    GuiApp();
    struct Case {
        const char* what;
        std::vector<const char*> buttons, bar, menu;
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
        QWidget window;
        window.setObjectName(QStringLiteral("Window"));
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QMenuBar(&window);
        for (const char* entry : c.bar)
            bar->addAction(QString::fromUtf8(entry));
        auto* menu = new QMenu(&window);
        for (const char* item : c.menu)
            menu->addAction(QString::fromUtf8(item));
        for (const char* caption : c.buttons)
            layout->addWidget(new QPushButton(QString::fromUtf8(caption), &window));
        EXPECT_EQ(MnemonicFaults(&window).size(), c.faults)
            << c.what << ": " << MnemonicFaults(&window).join(" / ").toStdString();
    }
}
