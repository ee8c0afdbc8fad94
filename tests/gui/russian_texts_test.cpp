// Qt's own texts (standard buttons, the file dialog, the edit fields' context menu) come in Russian whatever the
// machine's locale, and the windows' font is Arial's metric twin with Cyrillic letters.
#include "gui_fixture.h"
#include "ui/application_setup.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest/QTest>
#include <memory>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// Builds Qt's own widgets once ui::PrepareApplication has run, reads their texts back and compares
// them with the Russian ones, then asks which font really gets drawn. GuiTest supplies the whole
// set-up.
class RussianTexts : public GuiTest {};

// Separators carry no text and are skipped. The cut at the tab drops the key name, so
// "Вырезать\tCtrl+X" gives "Вырезать" and the Latin "Ctrl" is not taken for an untranslated text.
QStringList ActionTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    return texts;
}

} // namespace

TEST_F(RussianTexts, QtsOwnButtonsDialogsAndMenusSpeakRussian) {
    // Comes before any widget here, because Qt's widgets look up their texts while they are being
    // built.
    ASSERT_TRUE(ui::PrepareApplication()) << "qtbase_ru.qm was not found";

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Да"));

    QFileDialog dialog(nullptr, QStringLiteral("Сохранить как"));
    // A native dialog would bring the platform's texts instead of Qt's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Gathers the offending labels first, so that one failure names them together.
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
        // Three Latin letters in a row count as English; one or two pass.
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))) << t.toStdString();
    }
}

TEST_F(RussianTexts, TheWindowsFontIsArialsMetricTwinWithCyrillic) {
    // QFontInfo tells the family in use after substitution, while QFont::family() would repeat the
    // one asked for.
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

// Former bug: the file dialog's list spoke the machine's locale where qtbase_ru has nothing to say: "Folder",
// "plain text document", "4.88 KiB", "4 Jan 2027". Its columns are Russian now.
TEST_F(RussianTexts, TheFileDialogsListIsRussian) {
    TempDir dir;
    QDir(QString::fromStdString(dir.path().string())).mkdir(QStringLiteral("Архив"));
    WriteFile(dir / "Склейка.txt", std::string(5000, 'x'));
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить как"), QString::fromStdString(dir.path().string()));
    ui::FileDialogs::ShowInRussian(dialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    auto row = [&](const QString& name) {
        QStringList cells;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name)
                for (int c = 0; c < model->columnCount(root); ++c)
                    cells << model->index(r, c, root).data().toString();
        return cells;
    };
    QTRY_COMPARE(row(QStringLiteral("Склейка.txt")).size(), 4);
    QTRY_COMPARE(row(QStringLiteral("Архив")).size(), 4);
    const QStringList file = row(QStringLiteral("Склейка.txt")), folder = row(QStringLiteral("Архив"));
    EXPECT_EQ(file[1], QStringLiteral("4,88 КБ"));
    EXPECT_EQ(file[2], QStringLiteral("Текстовый документ"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(file[3]).hasMatch())
        << file[3].toStdString();
    EXPECT_EQ(folder[2], QStringLiteral("Папка"));
    for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        EXPECT_FALSE(title.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << title.toStdString();
    }
    dialog.resize(640, 420);
    for (int c = 0; c < view->header()->count(); ++c) // every text of the list whole
        for (const QString& name : {QStringLiteral("Склейка.txt"), QStringLiteral("Архив")})
            EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(row(name)[c])) << c;
    SaveShot(&dialog, "save_dialog_list");
    dialog.close();

    struct Size {
        qint64 bytes;
        const char* shown;
    } sizes[] = {{0, "0 байт"},        {1, "1 байт"},          {3, "3 байта"},       {12, "12 байт"},
                 {22, "22 байта"},     {111, "111 байт"},      {1023, "1023 байта"}, {1024, "1,00 КБ"},
                 {1536000, "1,46 МБ"}, {5368709120, "5,00 ГБ"}};
    for (const Size& s : sizes)
        EXPECT_EQ(ui::RussianFileSize(s.bytes), QString::fromUtf8(s.shown)) << s.bytes;
}
