// What the keyboard tests share: a caption as the user reads it (its mnemonic mark taken away as the toolkit does),
// the caption of any captioned object, the mnemonic faults of a whole window, the faults of its other keys, and the
// order Tab walks a window in.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QShortcut>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace orlamo::testing {

// The caption without its mnemonic mark: a single '&' is dropped (the letter after it stays), "&&" is a literal '&'.
inline QString WithoutMnemonic(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size()) break; // a mark with no letter after it
        shown += caption[i];
    }
    return shown;
}

// The caption of a button, a menu item or a menu; empty for anything else.
inline QString CaptionOf(const QObject* object) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(object)) return b->text();
    if (const auto* a = qobject_cast<const QAction*>(object)) return a->text();
    if (const auto* m = qobject_cast<const QMenu*>(object)) return m->title();
    return {};
}

namespace keyboard_detail {

inline bool HoldsALetter(const QString& caption) {
    for (QChar c : WithoutMnemonic(caption))
        if (c.isLetter()) return true;
    return false;
}

inline QString Describe(const QObject* object, const QString& caption) {
    const QString name = object->objectName().isEmpty() ? QStringLiteral("(unnamed)") : object->objectName();
    return name + QStringLiteral(" \"") + caption + QStringLiteral("\"");
}

// Adds to `faults` what is wrong with one group of captions that share their Alt+letters: a caption with a letter
// and no mnemonic, more than one mark in a caption, and a mnemonic taken twice.
inline void CheckGroup(const QString& group, const std::vector<std::pair<const QObject*, QString>>& captions,
                       QStringList& faults) {
    std::map<int, QString> taken; // the mnemonic's key (Alt+letter) -> who has it
    for (const auto& [object, caption] : captions) {
        if (!HoldsALetter(caption)) continue; // "|", "¶ ¬": nothing to press
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty()) {
            faults << group + QStringLiteral(": no mnemonic: ") + Describe(object, caption);
            continue;
        }
        if (caption.count(u'&') - 2 * caption.count(QStringLiteral("&&")) > 1)
            faults << group + QStringLiteral(": more than one mark: ") + Describe(object, caption);
        const int code = key[0].toCombined();
        if (const auto found = taken.find(code); found != taken.end())
            faults << group + QStringLiteral(": ") + key.toString(QKeySequence::NativeText) +
                          QStringLiteral(" twice: ") + found->second + QStringLiteral(", ") + Describe(object, caption);
        else
            taken.emplace(code, Describe(object, caption));
    }
}

} // namespace keyboard_detail

// What is wrong with the mnemonics of `window`, one line each: every push and tool button and every entry of a menu
// bar or a menu (drop-down or pop-up) whose caption holds a letter has a mnemonic; the window's buttons and its
// menu bar entries answer the same Alt+letters, so theirs are distinct together; within each menu its own are
// distinct. Check boxes and radio buttons are Tab's and the arrows'.
inline QStringList MnemonicFaults(QWidget* window) {
    using Captions = std::vector<std::pair<const QObject*, QString>>;
    QStringList faults;
    Captions windowKeys;
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) continue;
        windowKeys.emplace_back(b, b->text());
    }
    const auto items = [](const QList<QAction*>& actions) {
        Captions r;
        for (const QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QObject* who = a->menu() ? static_cast<const QObject*>(a->menu()) : a; // a sub-menu by its name
            r.emplace_back(who, a->text());
        }
        return r;
    };
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (const auto& entry : items(bar->actions()))
            windowKeys.push_back(entry);
    keyboard_detail::CheckGroup(window->objectName(), windowKeys, faults);
    for (const QMenu* menu : window->findChildren<QMenu*>())
        keyboard_detail::CheckGroup(window->objectName() + QStringLiteral(" menu ") + menu->objectName(),
                                    items(menu->actions()), faults);
    return faults;
}

// What is wrong with the keys of `window`, one line each:
// - a button with no letter in its caption (a picture, "¶ ¬") without a key of its own, or whose hint does not end by
//   naming it ("Печать (Ctrl+P)"), unless it is one of `idle` (buttons that do nothing);
// - a key answered by two of the window's buttons (their Alt+letters included), menu bar entries, actions or
//   shortcuts;
// - a key that is one of the toolkit's standard keys (the text and table controls keep those for themselves: Ctrl+Z,
//   Ctrl+C, Shift+Delete ...), unless it is among `standard`, those the window takes for their own meaning (Ctrl+P
//   prints), or among `kept`, keys a control of the window handles itself (Insert adds a row).
inline QStringList ShortcutFaults(QWidget* window, const QList<QKeySequence>& standard = {},
                                  const QList<QKeySequence>& kept = {}, const QStringList& idle = {}) {
    QStringList faults;
    std::map<QKeySequence, QString> taken;
    const auto take = [&](const QKeySequence& key, const QObject* who, const QString& caption) {
        if (key.isEmpty()) return;
        const QString name = keyboard_detail::Describe(who, caption);
        const QString shown = key.toString(QKeySequence::NativeText);
        if (const auto found = taken.find(key); found != taken.end())
            faults << shown + QStringLiteral(" twice: ") + found->second + QStringLiteral(", ") + name;
        else
            taken.emplace(key, name);
        if (kept.contains(key)) faults << shown + QStringLiteral(" is a control's own key: ") + name;
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) continue;
        // The toolkit's own parts (a toolbar's overflow arrow, a table's corner) are not the window's buttons.
        if (b->objectName().isEmpty() || b->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (!keyboard_detail::HoldsALetter(b->text()) && !idle.contains(b->objectName())) {
            const QString named = QStringLiteral(" (") + b->shortcut().toString(QKeySequence::NativeText) + ")";
            if (b->shortcut().isEmpty())
                faults << QStringLiteral("no key: ") + keyboard_detail::Describe(b, b->text());
            else if (!b->toolTip().endsWith(named))
                faults << QStringLiteral("the hint does not name the key: ") +
                              keyboard_detail::Describe(b, b->toolTip());
        }
        take(b->shortcut(), b, b->text()); // Alt+letter for a caption with a mnemonic
    }
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (const QAction* entry : bar->actions())
            if (!entry->isSeparator()) take(QKeySequence::mnemonic(entry->text()), entry, entry->text());
    for (const QAction* a : window->findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts())
            take(key, a, a->text());
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        for (const QKeySequence& key : shortcut->keys())
            take(key, shortcut, QString());
    for (int k = QKeySequence::HelpContents; k <= QKeySequence::Cancel; ++k)
        for (const QKeySequence& key : QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(k)))
            if (const auto found = taken.find(key); found != taken.end() && !standard.contains(key))
                faults << key.toString(QKeySequence::NativeText) + QStringLiteral(" is a standard key: ") +
                              found->second;
    return faults;
}

// A control's caption with its mnemonic mark, by the control's object name.
struct Mnemonic {
    const char* name; // of a button, a menu item or a menu
    const char* caption;
};

// Each named control of `window` has its caption as given, and the window has no mnemonic fault at all.
inline void ExpectMnemonics(QWidget* window, std::initializer_list<Mnemonic> mnemonics) {
    for (const Mnemonic& m : mnemonics) {
        const QObject* found = window->findChild<QObject*>(QString::fromLatin1(m.name));
        ASSERT_NE(found, nullptr) << m.name;
        EXPECT_EQ(CaptionOf(found), QString::fromUtf8(m.caption)) << m.name;
    }
    EXPECT_EQ(MnemonicFaults(window), QStringList{});
}

// Alt with `letter` pressed and let go on `target`, as a keyboard with the letter's layout sends it (QTest's
// keyClick takes Latin keys only).
inline void AltClick(QWidget* target, QChar letter) {
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(letter.toUpper().unicode()), QString(letter.toLower()),
                        Qt::AltModifier);
}

// The controls Tab reaches in `window`, from the one that has the focus until the walk comes back to it (at most
// `limit` steps): each by its object name, an unnamed button by its caption, another unnamed part (an editable
// combo box's line) by the name of the control it belongs to. `next` moves the focus on once, as Tab does (the
// window's focusNextChild).
template <class Next> QStringList TabWalk(QWidget* window, Next next, int limit = 40) {
    QStringList walked;
    const QWidget* start = window->focusWidget();
    const QWidget* at = start;
    for (int step = 0; at && step < limit; ++step) {
        const auto* button = qobject_cast<const QAbstractButton*>(at);
        const QWidget* named = at;
        while (named->objectName().isEmpty() && !button && named->parentWidget() && named != window)
            named = named->parentWidget();
        walked << (at->objectName().isEmpty() && button ? WithoutMnemonic(button->text()) : named->objectName());
        next();
        at = window->focusWidget();
        if (at == start) break;
    }
    return walked;
}

// Tab pressed in `window` where no control keeps it for itself (a text or a table would): the focus moves on once.
inline void TabIn(QWidget* window) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &tab);
}

} // namespace orlamo::testing
