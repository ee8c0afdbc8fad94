// Qt's own texts (standard buttons, the file dialog, the edit fields' context menu) come in Russian whatever the
// machine's locale, and the windows' font is Arial's metric twin with Cyrillic letters.
#include "gui_fixture.h"
#include "ui/application_setup.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <memory>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

class RussianTexts : public GuiTest {};

QStringList ActionTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    return texts;
}

} // namespace

TEST_F(RussianTexts, QtsOwnButtonsDialogsAndMenusSpeakRussian) {
    ASSERT_TRUE(ui::PrepareApplication()) << "qtbase_ru.qm was not found";

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Да"));

    QFileDialog dialog(nullptr, QStringLiteral("Сохранить как"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList english;
    for (const QString& label : {dialog.labelText(QFileDialog::LookIn), dialog.labelText(QFileDialog::FileName),
                                 dialog.labelText(QFileDialog::FileType), dialog.labelText(QFileDialog::Reject)})
        if (label.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) english << label;
    EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(" | ")).toStdString();
    dialog.resize(640, 420);
    SaveShot(&dialog, "save_dialog");

    QLineEdit line;
    QTextEdit text;
    const std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    const std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
    for (QMenu* menu : {lineMenu.get(), textMenu.get()}) {
        const QStringList texts = ActionTexts(menu);
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))) << t.toStdString();
    }
}

TEST_F(RussianTexts, TheWindowsFontIsArialsMetricTwinWithCyrillic) {
    const QFontInfo shown(QApplication::font());
    EXPECT_EQ(shown.family(), QStringLiteral("Liberation Sans")) << "Arial is not mapped to a metric-compatible font";
    EXPECT_TRUE(QFontMetrics(QApplication::font()).inFontUcs4(U'Ж'));
}

// Former bug: a message box was only as wide as its text, so the window manager cut a longer caption in its title
// bar ("Восстановлена пу… таблица данных!"). Each box leaves room for its caption in a bold title font beside the
// title bar's buttons (at least 100 pixels), and a box with a long text keeps its own width.
TEST_F(RussianTexts, AMessageBoxIsWideEnoughForItsCaption) {
    struct Case {
        const char* caption;
        const char* text;
    } cases[] = {
        {"Восстановлена пустая таблица данных!", "Загружены правила по умолчанию."},
        {"Телепрограммы v. 20.0 | Используется сервер: tv2.orlamo.ru порт 80. (неофициальная сборка)", "Да?"},
        {"Orlamo", "Программа вложена файлом (сохраните на диск и откройте соответствующей программой)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf8(c.caption));
        box.setText(QString::fromUtf8(c.text));
        box.setStandardButtons(QMessageBox::Ok);
        ui::KeepCaptionWhole(box);
        box.show();
        QFont bold = box.font();
        bold.setBold(true);
        EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100);
        EXPECT_GE(box.width(), QFontMetrics(box.font()).horizontalAdvance(box.text()) / 2);
        box.close();
    }
}
