// What the keyboard tests share: a caption as the user reads it (its mnemonic mark taken away as the toolkit does),
// the caption of any captioned object, the mnemonic faults of a whole window, and the order Tab walks a window in.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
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
// `limit` steps): each by its object name, an unnamed button by its caption. `next` moves the focus on once, as
// Tab does (the window's focusNextChild).
template <class Next> QStringList TabWalk(QWidget* window, Next next, int limit = 40) {
    QStringList walked;
    const QWidget* start = window->focusWidget();
    const QWidget* at = start;
    for (int step = 0; at && step < limit; ++step) {
        const auto* button = qobject_cast<const QAbstractButton*>(at);
        walked << (at->objectName().isEmpty() && button ? WithoutMnemonic(button->text()) : at->objectName());
        next();
        at = window->focusWidget();
        if (at == start) break;
    }
    return walked;
}

} // namespace orlamo::testing
