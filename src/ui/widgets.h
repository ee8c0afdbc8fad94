// Small pieces every window builds with: the program's title (message box captions, the application name), the
// window font, naming a control as it is created, the order Tab walks the controls in, the key of a button without a
// letter to press, and the bar of a long run's progress.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QKeySequence>
#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <span>

namespace orlamo::ui {

inline const QString kApplicationTitle = QStringLiteral("Orlamo");
// The menu entry's name without ".desktop" (data/orlamo.desktop): the desktop matches the windows and the
// notifications to it.
inline const QString kDesktopFileName = QStringLiteral("orlamo");
// The caption of the message that a write found the data changed at another desk sharing the store.
inline const QString kChangedElsewhereCaption = QStringLiteral("Данные изменены на другом рабочем месте");

// Gives `object` (a widget, an action, a timer ...) its object name and hands it back, so that a control is
// created, named and stored in one statement.
template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The windows' font: Arial, at `pixelSize` when it is greater than 0, else at the desktop's usual 9 points (12 pixels
// at 96 dpi; the toolkit's own default of 12 points makes the toolbars wider than their windows), bold or not.
inline QFont WindowFont(int pixelSize = 0, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    else
        f.setPointSize(9);
    f.setBold(bold);
    return f;
}

// Tab moves through `chain` first to last (Shift+Tab back); a hidden or disabled control is passed over as Tab
// meets it.
inline void SetTabOrder(std::span<QWidget* const> chain) {
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
inline void SetTabOrder(std::initializer_list<QWidget*> chain) {
    SetTabOrder(std::span<QWidget* const>(chain.begin(), chain.size()));
}

// A button without a letter to press with Alt (a picture, "¶ ¬") answers `key` instead, and its hint names the key:
// "Печать (Ctrl+P)".
inline void SetShortcut(QAbstractButton* button, const QKeySequence& key, const QString& hint) {
    button->setShortcut(key);
    button->setToolTip(hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
}

// The bar of a long run's progress ("3 из 7"), hidden until the run's first step.
inline QProgressBar* ProgressBar(QWidget* parent, const char* name) {
    auto* bar = Named(new QProgressBar(parent), name);
    bar->setFormat(QStringLiteral("%v из %m"));
    bar->hide();
    return bar;
}

// A step of a run of `total` steps: the run's first (the bar hidden, something to count) shows the bar with nothing
// of the former run's count and answers true; SetProgress then shows that `done` steps are behind.
inline bool StartProgress(QProgressBar* bar, int total) {
    if (bar->isVisible() || total <= 0) return false;
    bar->reset();
    bar->show();
    return true;
}
inline void SetProgress(QProgressBar* bar, int done, int total) {
    bar->setMaximum(std::max(total, 1));
    bar->setValue(done);
}

} // namespace orlamo::ui
