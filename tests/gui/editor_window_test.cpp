// TChenelTab over a real store: its controls, the load of a table and a text programme, the text view built from
// the table, the row colours and cell sizing, in-place editing, day gluing through the panel, saving as TXT, RTF
// and DOS (LibreOffice reads the RTF back) or as a PDF proof (pdftotext, pdffonts), the XML packet (xmllint parses
// it) and printing to a PDF (pdftotext).
#include "editor_test_fixture.h"
#include "keyboard_support.h"
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <system_error>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

const store::Date kMon{2015, 12, 21};
const store::Date kTue{2015, 12, 22};

class EditorWindowTest : public EditorFixture {
protected:
    // Answers the print preview the next print opens: notes its title and page count, saves its picture as `shot`
    // (when pictures are asked for), then prints from it as its print button does and closes it.
    struct PreviewSeen {
        QString title;
        int pages = 0;
    };
    static std::shared_ptr<PreviewSeen> PrintFromPreview(const char* shot = nullptr) {
        auto seen = std::make_shared<PreviewSeen>();
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, seen, shot] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            seen->title = dialog->windowTitle();
            seen->pages = preview ? preview->pageCount() : -1;
            if (shot) {
                dialog->grab();
                QCoreApplication::processEvents();
                EXPECT_TRUE(SaveShot(dialog, shot));
            }
            if (preview) preview->print();
            dialog->accept();
        });
        poll->start(10);
        return seen;
    }

    // One table programme of three items on two days, shifted by 3 hours.
    editor::CurrentProgramme AddTableProgramme() {
        Add(ProgrammeRow{10, kMon, "Первый", "R", "TAB", 1, 3});
        Add(ItemRow{10, kMon, "07:30", "Новости", "", "Новости"});
        Add(ItemRow{10, kMon, "08:00", "Х/ф «Кин-дза-дза»", "Х/ф", "Кин-дза-дза"});
        Add(ItemRow{10, kTue, "09:15", "Погода", "", "Погода"});
        return {10, "TAB", "", B("Первый"), 3};
    }

    // Two channels and a guide on 21.12.2015 with items on two days, and a text programme the gluing never offers.
    void AddGluingData() {
        Add(ProgrammeRow{20, kMon, "Первый", "R", "TAB", 1});
        Add(ProgrammeRow{21, kMon, "Россия", "S", "TAB", 2, std::nullopt, "Выгружен в файл.", std::nullopt, "1"});
        Add(ProgrammeRow{22, kMon, "Гид", "R", "TAB", 3, std::nullopt, "Новая загрузка!", "Гиды"});
        Add(ProgrammeRow{23, kMon, "Текст", "A", "TXT", 4});
        Add(ItemRow{20, kMon, "07:00", "Новости", "", "Новости"});
        Add(ItemRow{20, kMon, "08:00", "Среда обитания", "Д/с", "Среда обитания"});
        Add(ItemRow{20, kTue, "07:00", "Утро", "", "Утро"});
        Add(ItemRow{21, kMon, "", "Без времени"});
        Add(ItemRow{21, kMon, "09:00", "Вести", "", "Вести"});
        Add(ItemRow{21, kMon, "", "Вечер"});
        Add(ItemRow{22, kMon, "10:00", "Гид по эфиру"});
    }

    // Day gluing of 21.12.2015 with every channel checked and the whole week.
    void GlueEverything() {
        AddGluingData();
        ShowGluing("21.12.2015");
        Find<QCheckBox>("CheckBox3")->click();
        Find<QToolButton>("SpeedButton3")->click();
    }

    static std::vector<std::string> GluedRows() {
        return {"||||||",
                "|21.12.2015||Понедельник, 21 декабря|||",
                "||||||",
                "|21.12.2015||Первый|||",
                "5|21.12.2015|07:00|Новости||Новости|Первый",
                "6|21.12.2015|08:00|Среда обитания|Д/с|Среда обитания|Первый",
                "||||||",
                "|21.12.2015||Россия|||",
                "9|21.12.2015|09:00|Вести||Вести|Россия",
                "10|21.12.2015||Вечер|||Россия",
                "||||||",
                "|22.12.2015||Вторник, 22 декабря|||",
                "||||||",
                "|22.12.2015||Первый|||",
                "15|22.12.2015|07:00|Утро||Утро|Первый",
                "||||||"};
    }

    static QStringList PdfLines(const std::filesystem::path& pdf) {
        const auto r = RunProgram(FindOnPath("pdftotext"), {"-layout", pdf.string(), "-"});
        QStringList lines;
        for (const QString& l : QString::fromUtf8(r.out).split('\n'))
            if (!l.trimmed().isEmpty()) lines << l.trimmed();
        return lines;
    }
};

} // namespace

TEST_F(EditorWindowTest, EveryMenuItemAndButtonHasItsOwnMnemonic) {
    ExpectMnemonics(editor.get(), {
                                      // the menu bar, the toolbar and "Показать": one set of Alt+letters
                                      {"N7", "&Текст "},
                                      {"N12", "Та&блица "},
                                      {"N13", "Со&кращенка "},
                                      {"XML1", "&XML - вариант программы"},
                                      {"XmltvFile1", "XMLTV в &файл"},
                                      {"N15", "Редактор &автозамен слов (новая услуга)"},
                                      {"N14", "&Редактор сокращенного варианта"},
                                      {"SpeedButton7", "&Сохранить"},
                                      {"SysButton", "¶ ¬"},
                                      {"SpeedButton2", "Выполнить авто&замену"},
                                      {"BtnGroupDubl", "Сбор &дублированных"},
                                      {"SokrStart", "С&ократить программу"},
                                      {"SpeedButton3", "&Показать"},
                                      // the pop-up menu of the text and the table
                                      {"N8", "&Копировать"},
                                      {"N4", "&Выделить ВСЕ"},
                                      {"N10", "Вст&авить строку"},
                                      {"N11", "&Удалить строку"},
                                      {"N1", "Как в &предложениях."},
                                      {"N2", "все &строчные"},
                                      {"N3", "ВСЕ П&РОПИСНЫЕ"},
                                      {"N5", "Все Слова С &Заглавных"},
                                  });
}

// The picture buttons answer keys of their own, named in their hints, that clash with nothing else of the window:
// not an Alt+letter, not a key the text view or the table keeps (Ctrl+Z, and with some desktops Alt+Backspace, undo
// typing there). Each key clicks its
// button wherever the focus is, in the text view as in the table.
TEST_F(EditorWindowTest, EveryPictureButtonHasAKeyOfItsOwn) {
    struct Key {
        const char* button;
        QKeySequence key;
        const char* hint;
    } keys[] = {
        {"SpeedButton6", QKeySequence(Qt::CTRL | Qt::Key_P), "Печать (Ctrl+P)"},
        {"SpeedButton9", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), "Отменить (Ctrl+Alt+Z)"},
        {"SpeedButton10", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "Удалить все (Ctrl+Shift+Del)"},
        {"SpeedButton1", QKeySequence(Qt::CTRL | Qt::Key_H), "Найти и заменить (Ctrl+H)"},
        {"SpeedButton8", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W),
         "Отобразить текст в зоне видимости (Ctrl+Shift+W)"},
        {"SysButton", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8), "Непечатаемые знаки (Ctrl+Shift+8)"},
    };
    // Printing and find-and-replace take the standard keys of their meaning; SpeedButton5 does nothing.
    EXPECT_EQ(ShortcutFaults(editor.get(), {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_H)}, {},
                             {"SpeedButton5"}),
              QStringList{});

    TempDir out;
    TChenelTab::SetPrintFileForTests(QString::fromStdString((out.path() / "print.pdf").string()));
    ShowProgramme(AddTableProgramme());
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    for (const char* view : {"StringGrid1", "RichMemo"}) {
        if (std::string(view) == "RichMemo") Find<QAction>("N7")->trigger();
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(view) + " " + k.button);
            auto* button = Find<QToolButton>(k.button);
            EXPECT_EQ(button->shortcut(), k.key);
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(k.hint));
            editor->activateWindow(); // again after the print preview
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
            Find<QWidget>(view)->setFocus();
            int clicks = 0;
            const auto counted = QObject::connect(button, &QToolButton::clicked, [&] { ++clicks; });
            if (std::string(k.button) == "SpeedButton6") PrintFromPreview();
            QTest::keySequence(QApplication::focusWidget(), k.key);
            // The key presses the button for a moment, as a click does; the click comes when it is let go.
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicks > 0; }));
            QObject::disconnect(counted);
            EXPECT_EQ(clicks, 1);
        }
    }
    TChenelTab::SetPrintFileForTests(QString());
}

// Tab walks the window as it reads: the gluing choices (while the panel is shown), the toolbar left to right, then
// the view that is shown. The menu bar is Alt's; the text box of a gluing is closed until the first "Показать".
TEST_F(EditorWindowTest, TabWalksTheWindowAsItReads) {
    const QStringList toolbar{"SpeedButton7", "SpeedButton6", "SpeedButton9", "SpeedButton10", "SpeedButton1",
                              "SpeedButton5", "SpeedButton8", "SysButton",    "ComboBox1",     "SpeedButton2"};
    const QStringList panel{"CheckListBox1", "CheckBox3", "PageChoice", "PageSave", "Вся неделя", "SpeedButton3"};
    AddGluingData();
    const editor::CurrentProgramme table = AddTableProgramme();
    Add(ProgrammeRow{30, kMon, "НТВ", "A", "TXT", 1, 3, "Просмотрен.", std::nullopt, "", "07:30 Утро"});
    struct Case {
        const char* what;
        std::function<void()> open;
        QStringList walked;
    } cases[] = {
        {"a table programme", [&] { ShowProgramme(table); },
         toolbar + QStringList{"BtnGroupDubl", "SokrStart", "StringGrid1"}},
        {"a text programme",
         [&] {
             ShowProgramme({30, "TXT", B("07:30 Утро"), B("НТВ"), 3});
         },
         toolbar + QStringList{"RichMemo"}},
        {"a gluing before its first table", [&] { ShowGluing("21.12.2015"); }, panel},
        {"a glued table",
         [&] {
             ShowGluing("21.12.2015");
             Find<QToolButton>("SpeedButton3")->click();
         },
         panel + toolbar + QStringList{"BtnGroupDubl", "SokrStart", "StringGrid1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->findChild<QWidget*>(c.walked.front())->setFocus();
        EXPECT_EQ(TabWalk(editor.get(), [&] { TabIn(editor.get()); }), c.walked);
        editor->close();
    }
}

TEST_F(EditorWindowTest, ControlsCaptionsAndHints) {
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Телепрограммы"));
    EXPECT_EQ(editor->size(), QSize(928, 563));
    EXPECT_EQ(Find<QGroupBox>("GroupBox1")->title(), QStringLiteral(" Текст программы "));
    EXPECT_EQ(Find<QWidget>("Panel1")->height(), 135);
    EXPECT_EQ(Grid()->SGUndo.RowCount(), 1);
    struct Tool {
        const char* name;
        QString text, hint;
    } tools[] = {
        {"SpeedButton7", "Сохранить", "Сохранить склейку по дням"},
        {"SpeedButton6", "", "Печать (Ctrl+P)"},
        {"SpeedButton9", "", "Отменить (Ctrl+Alt+Z)"},
        {"SpeedButton10", "", "Удалить все (Ctrl+Shift+Del)"},
        {"SpeedButton1", "", "Найти и заменить (Ctrl+H)"},
        {"SpeedButton5", "", ""},
        {"SpeedButton8", "", "Отобразить текст в зоне видимости (Ctrl+Shift+W)"},
        {"SysButton", "¶ ¬", "Непечатаемые знаки (Ctrl+Shift+8)"},
        {"SpeedButton2", "Выполнить автозамену", ""},
        {"BtnGroupDubl", "Сбор дублированных", "Сбор дублированных передач"},
        {"SokrStart", "Сократить программу", ""},
        {"SpeedButton3", "Показать", ""},
    };
    for (const Tool& t : tools) {
        auto* b = editor->findChild<QToolButton*>(t.name);
        ASSERT_TRUE(b) << t.name;
        if (!t.text.isEmpty()) {
            EXPECT_EQ(WithoutMnemonic(b->text()), t.text) << t.name;
        }
        EXPECT_EQ(b->toolTip(), t.hint) << t.name;
    }
    EXPECT_TRUE(Find<QToolButton>("SpeedButton8")->isCheckable());
    EXPECT_TRUE(Find<QToolButton>("SysButton")->isCheckable());
    EXPECT_FALSE(Find<QComboBox>("ComboBox1")->isEditable());

    auto texts = [](const QList<QAction*>& actions) {
        QStringList r;
        for (QAction* a : actions)
            r << (a->isSeparator() ? "-" : a->objectName() + "=" + WithoutMnemonic(a->text()));
        return r;
    };
    EXPECT_EQ(
        texts(Find<QMenu>("PopupMenu1")->actions()),
        (QStringList{"N8=Копировать", "N4=Выделить ВСЕ", "-", "N10=Вставить строку", "N11=Удалить строку", "-",
                     "N1=Как в предложениях.", "N2=все строчные", "N3=ВСЕ ПРОПИСНЫЕ", "N5=Все Слова С Заглавных"}));
    EXPECT_EQ(texts(Find<QMenuBar>("MainMenu1")->actions()),
              (QStringList{"N7=Текст ", "N12=Таблица ", "N13=Сокращенка ", "XML1=XML - вариант программы",
                           "XmltvFile1=XMLTV в файл", "N15=Редактор автозамен слов (новая услуга)",
                           "N14=Редактор сокращенного варианта"}));
    EXPECT_TRUE(Find<QAction>("N12")->isCheckable());
    EXPECT_TRUE(Find<QAction>("N12")->isChecked());

    const int widths[] = {26, 70, 57, 334, 64, 321, 64};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(Grid()->columnWidth(c), widths[c]) << c;
    EXPECT_EQ(Grid()->verticalHeader()->defaultSectionSize(), 18);
    EXPECT_EQ(Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(EditorWindowTest, TableProgrammeLoadsWithTimesAdaptedOnlyWhenAsked) {
    const editor::CurrentProgramme programme = AddTableProgramme();
    struct Case {
        bool shift;
        std::vector<std::string> body;
        QString text;
    } cases[] = {
        {true,
         {"1|21.12.2015|10.30|Новости||Новости|Первый", "2|21.12.2015|11.00|Х/ф «Кин-дза-дза»|Х/ф|Кин-дза-дза|Первый",
          "3|22.12.2015|12.15|Погода||Погода|Первый", "||||||"},
         "10.30 Новости\n11.00 Х/ф «Кин-дза-дза»\n12.15 Погода"},
        {false,
         {"1|21.12.2015|07:30|Новости||Новости|Первый", "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»|Х/ф|Кин-дза-дза|Первый",
          "3|22.12.2015|09:15|Погода||Погода|Первый", "||||||"},
         "07:30 Новости\n08:00 Х/ф «Кин-дза-дза»\n09:15 Погода"},
    };
    for (const Case& c : cases) {
        shiftTime = c.shift;
        ShowProgramme(programme);
        EXPECT_EQ(Body(), c.body) << c.shift; // n items: the header, n rows and one empty row
        EXPECT_EQ(editor->Table().Table().rows[0], text::EditorTable::Headers());
        EXPECT_EQ(MemoText(), c.text);
        EXPECT_TRUE(Grid()->isVisible());
        EXPECT_FALSE(RichMemo()->isVisible());
        EXPECT_TRUE(Find<QToolButton>("SokrStart")->isVisible());
        EXPECT_TRUE(Find<QToolButton>("BtnGroupDubl")->isVisible());
        EXPECT_FALSE(Find<QWidget>("Panel1")->isVisible());
        EXPECT_TRUE(Find<QGroupBox>("GroupBox1")->isEnabled());
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("(R) Первый"));
        // The layout of the main window is kept and Russian is active while the editor is open.
        EXPECT_EQ(keyboardLayout, platform::kLayoutEnglish);
        EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutRussian);
        editor->close();
        EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutEnglish);
    }
    EXPECT_EQ(refreshed, 2); // every close refreshes the list's current row
}

TEST_F(EditorWindowTest, TextProgrammeAndNothingToLoad) {
    Add(ProgrammeRow{30, kMon, "НТВ", "A", "TXT", 1, 3, "Просмотрен.", std::nullopt, "", "07:30 Утро\r\n08:00 День"});
    Add(ProgrammeRow{31, kMon, "НТВ", "A", "TAB", 1});
    Add(ItemRow{31, kMon, "07:30", "Утро"});
    ShowProgramme({30, "TXT", B("07:30 Утро\r\n08:00 День"), B("НТВ"), 3});
    EXPECT_EQ(MemoText(), "10.30 Утро\n11.00 День");
    EXPECT_TRUE(RichMemo()->isVisible());
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_FALSE(Find<QToolButton>("SokrStart")->isVisible());
    EXPECT_FALSE(Find<QToolButton>("BtnGroupDubl")->isVisible());
    editor->close();

    ShowProgramme({0, "TAB", "", B("НТВ"), 0}); // no key: an empty table and an empty text
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"});
    EXPECT_EQ(MemoText(), "");
    EXPECT_TRUE(Grid()->isVisible());
}

TEST_F(EditorWindowTest, TextViewFromTheTableAndBack) {
    shiftTime = false;
    ShowProgramme(AddTableProgramme());
    Find<QAction>("N7")->trigger();
    // An empty line first and before each new date; the trailing empty row adds two more.
    EXPECT_EQ(MemoText(), "\n07:30 Новости\n08:00 Х/ф «Кин-дза-дза»\n\n09:15 Погода\n\n");
    EXPECT_TRUE(RichMemo()->isVisible());
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_FALSE(Find<QToolButton>("SokrStart")->isVisible());
    EXPECT_FALSE(Find<QFrame>("ToolButton13")->isVisible()); // no separator is left without its button

    RichMemo()->setPlainText("changed"); // text edits are not carried back
    Find<QAction>("N12")->trigger();
    EXPECT_TRUE(Grid()->isVisible());
    EXPECT_TRUE(Find<QFrame>("ToolButton10")->isVisible());
    EXPECT_TRUE(Find<QToolButton>("BtnGroupDubl")->isVisible());
    EXPECT_FALSE(RichMemo()->isVisible());
    EXPECT_EQ(Body().front(), "1|21.12.2015|07:30|Новости||Новости|Первый");
}

// The pop-up menu of the editing commands opens where it is asked for: over the table, over the cell editor lying on
// it and over the text view.
TEST_F(EditorWindowTest, PopupMenuOpensOverEitherView) {
    shiftTime = false;
    ShowProgramme(AddTableProgramme());
    Grid()->setCurrentIndex(editor->Table().index(0, 3));
    ASSERT_TRUE(Memo1()->isVisible());
    QMenu* menu = Find<QMenu>("PopupMenu1");
    auto opensOver = [&](QWidget* w) {
        emit w->customContextMenuRequested(QPoint(3, 4));
        const bool open = menu->isVisible() && menu->pos() == w->mapToGlobal(QPoint(3, 4));
        menu->hide();
        return open;
    };
    EXPECT_TRUE(opensOver(Grid()));
    EXPECT_TRUE(opensOver(Memo1()));
    Find<QAction>("N7")->trigger();
    EXPECT_TRUE(opensOver(RichMemo()));
}

TEST_F(EditorWindowTest, RowColoursCellSizesAndInPlaceEditing) {
    GlueEverything();
    using ui::RowShade;
    const RowShade expected[] = {RowShade::Cream,  RowShade::Yellow, RowShade::Cream,  RowShade::Green,
                                 RowShade::Normal, RowShade::Yellow, RowShade::Cream,  RowShade::Green,
                                 RowShade::Normal, RowShade::Pink,   RowShade::Cream,  RowShade::Yellow,
                                 RowShade::Cream,  RowShade::Green,  RowShade::Normal, RowShade::Cream};
    ui::EditorTableModel& model = editor->Table();
    ASSERT_EQ(model.rowCount(), 16);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(model.index(r, 3).data(ui::EditorTableModel::ShadeRole).toInt(), static_cast<int>(expected[r])) << r;
        EXPECT_EQ(model.index(r, 3).data(Qt::BackgroundRole).value<QColor>(), ui::ColourOf(expected[r])) << r;
    }
    EXPECT_EQ(ui::ColourOf(RowShade::Cream), QColor(0xFC, 0xFC, 0xEC));
    EXPECT_EQ(ui::ColourOf(RowShade::Green), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(ui::ColourOf(RowShade::Pink), QColor(0xFF, 0xC0, 0xC0));
    EXPECT_EQ(ui::ColourOf(RowShade::Yellow), QColor(0xFF, 0xFF, 0x00));

    // What the grid paints: the day heading yellow, the channel heading green, the pink row pink, a spacer cream.
    QTableView* grid = Grid();
    auto pixel = [&](int row) {
        grid->scrollTo(model.index(row, 3));
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(model.index(row, 3));
        return QColor(shot.pixel(QPoint(cell.right() - 3, cell.center().y())));
    };
    EXPECT_EQ(pixel(1), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(pixel(3), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(pixel(9), QColor(0xFF, 0xC0, 0xC0));
    EXPECT_EQ(pixel(2), QColor(0xFC, 0xFC, 0xEC));

    // A long title makes its row taller (up to 200 px), a long word its column wider; nothing shrinks.
    std::string some = std::string(40, 'w'), many;
    for (int i = 0; i < 20; ++i)
        some += " words";
    for (int i = 0; i < 500; ++i)
        many += "lines ";
    model.SetCell(5, 3, some);
    model.SetCell(6, 3, many);
    model.SetCell(7, 2, "0123456789012345678901234567890123456789");
    grid->grab();
    QCoreApplication::processEvents();
    EXPECT_GT(grid->rowHeight(4), 18);
    EXPECT_LE(grid->rowHeight(4), 200);
    EXPECT_EQ(grid->rowHeight(5), 200);
    EXPECT_GT(grid->columnWidth(3), 334);
    EXPECT_GT(grid->columnWidth(2), 57);
    const int widened = grid->columnWidth(2);
    model.SetCell(7, 2, "1");
    grid->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(2), widened);

    // Memo1 lies over the selected cell; what is typed goes into the cell when it loses the focus.
    grid->setCurrentIndex(model.index(8, 3));
    ASSERT_TRUE(Memo1()->isVisible());
    EXPECT_EQ(Memo1()->toPlainText(), "Вести");
    EXPECT_EQ(Memo1()->geometry().topLeft(), grid->visualRect(model.index(8, 3)).topLeft() + QPoint(2, 2));
    EXPECT_EQ(Memo1()->width(), grid->columnWidth(3));
    Memo1()->moveCursor(QTextCursor::End);
    Type(Memo1(), " 24");
    grid->setCurrentIndex(model.index(9, 3)); // another cell: the edit stays in its own
    EXPECT_EQ(Body()[8], "9|21.12.2015|09:00|Вести 24||Вести|Россия");
    EXPECT_EQ(Memo1()->toPlainText(), "Вечер");
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum()); // scrolling hides it
    EXPECT_FALSE(Memo1()->isVisible());
}

TEST_F(EditorWindowTest, DayGlingThroughThePanel) {
    AddGluingData();
    ShowGluing("21.12.2015");
    EXPECT_TRUE(Find<QWidget>("Panel1")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("GroupBox1")->isEnabled()); // until the first "Показать"
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Склейка 21.12.2015"));
    EXPECT_EQ(editor->SaveDialogName(), QStringLiteral("Склейка 21.12.2015"));
    QStringList channels;
    for (int i = 0; i < Find<QListWidget>("CheckListBox1")->count(); ++i) {
        channels << Find<QListWidget>("CheckListBox1")->item(i)->text();
        EXPECT_EQ(Find<QListWidget>("CheckListBox1")->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(channels, (QStringList{"Первый (R) ", "Россия (S) 1", "Гид (R) "}));
    EXPECT_EQ(Find<EditorGluingPanel>("Panel1")->GlueKeys(), (std::vector<std::int64_t>{20, 21, 22}));
    std::vector<std::string> days;
    for (QAbstractButton* b : Find<QButtonGroup>("RadioGroup1Items")->buttons())
        days.push_back(b->text().toStdString());
    EXPECT_EQ(days, (std::vector<std::string>{"Вся неделя", "21.12.2015", "22.12.2015"}));
    EXPECT_EQ(Find<QButtonGroup>("RadioGroup1Items")->checkedId(), 0);

    Find<QCheckBox>("CheckBox3")->click(); // all, then none
    EXPECT_EQ(Find<QListWidget>("CheckListBox1")->item(2)->checkState(), Qt::Checked);
    Find<QCheckBox>("CheckBox3")->click();
    EXPECT_EQ(Find<QListWidget>("CheckListBox1")->item(0)->checkState(), Qt::Unchecked);

    Find<QToolButton>("SpeedButton3")->click(); // nothing checked: an empty table, no status changes
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"});
    EXPECT_TRUE(Find<QGroupBox>("GroupBox1")->isEnabled());
    EXPECT_EQ(StatusOf(20), "Новая загрузка!");

    Find<QCheckBox>("CheckBox3")->click(); // the guide is checked too but never glued
    Find<QToolButton>("SpeedButton3")->click();
    EXPECT_EQ(Body(), GluedRows());
    EXPECT_TRUE(Grid()->isVisible());
    EXPECT_EQ(StatusOf(20), "Просм. в склейке");
    EXPECT_EQ(StatusOf(21), "Выгружен в файл.");
    EXPECT_EQ(StatusOf(22), "Новая загрузка!");

    for (QAbstractButton* b : Find<QButtonGroup>("RadioGroup1Items")->buttons()) // one day
        if (b->text() == "22.12.2015") b->click();
    Find<QToolButton>("SpeedButton3")->click();
    EXPECT_EQ(Body(),
              (std::vector<std::string>{"||||||", "|22.12.2015||Вторник, 22 декабря|||", "||||||",
                                        "|22.12.2015||Первый|||", "5|22.12.2015|07:00|Утро||Утро|Первый", "||||||"}));
    // Former bug: the save dialog proposed the list's date after gluing another day.
    EXPECT_EQ(editor->SaveDialogName(), QStringLiteral("Склейка 22.12.2015"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Склейка 21.12.2015")); // the list's date, which the panel shows

    Find<QAction>("N7")->trigger(); // glued text: no extra empty lines between days
    EXPECT_EQ(MemoText(), "\nВторник, 22 декабря\n\nПервый\n07:00 Утро\n");

    Find<QCheckBox>("CheckBox3")->click(); // nothing checked now: the rows stay, every cell emptied
    Find<QToolButton>("SpeedButton3")->click();
    EXPECT_EQ(Body(), std::vector<std::string>(6, "||||||"));

    Find<QButtonGroup>("RadioGroup1Items")->button(0)->click(); // the whole week again: the list's date
    Find<QCheckBox>("CheckBox3")->click();
    Find<QToolButton>("SpeedButton3")->click();
    EXPECT_EQ(editor->SaveDialogName(), QStringLiteral("Склейка 21.12.2015"));
}

// Gluing shows its progress by days under "Показать", laid out and painted while it runs, and hides it after: the
// whole week day by day, the days no checked channel has in one step, a chosen day as one.
TEST_F(EditorWindowTest, GluingAWeekShowsItsProgressByDays) {
    Add(ProgrammeRow{50, kMon, "Первый", "R", "TAB", 1});
    Add(ProgrammeRow{51, kMon, "Россия", "S", "TAB", 2});
    for (int day = 0; day < 7; ++day) {
        const store::Date date{2015, 12, 21 + day};
        Add(ItemRow{50, date, "07:00", "Новости", "", "Новости"});
        Add(ItemRow{50, date, "08:00", "Доброе утро", "", "Доброе утро"});
        if (day == 0 || day == 1 || day == 4) Add(ItemRow{51, date, "09:00", "Вести", "", "Вести"});
    }
    ShowGluing("21.12.2015");
    editor->resize(928, 563);
    QCoreApplication::processEvents(); // the window on screen with its day choices, as the user sees it
    auto* bar = Find<QProgressBar>("GlueProgress");
    auto* show = Find<QToolButton>("SpeedButton3");
    EXPECT_FALSE(bar->isVisible());
    auto* channels = Find<QListWidget>("CheckListBox1");
    struct PaintCount : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    Find<QGroupBox>("GroupBox1")->installEventFilter(&paints);

    struct Case {
        const char* what;
        std::vector<int> checked; // rows of the channel list
        const char* day;          // a radio button's text
        QStringList steps;
    } cases[] = {
        {"the whole week",
         {0, 1},
         "Вся неделя",
         {"0 из 7", "1 из 7", "2 из 7", "3 из 7", "4 из 7", "5 из 7", "6 из 7", "7 из 7"}},
        {"a channel of three days", {1}, "Вся неделя", {"0 из 7", "1 из 7", "4 из 7", "7 из 7"}},
        {"one day", {0, 1}, "23.12.2015", {"0 из 1", "1 из 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < channels->count(); ++i)
            channels->item(i)->setCheckState(std::count(c.checked.begin(), c.checked.end(), i) ? Qt::Checked
                                                                                               : Qt::Unchecked);
        for (QAbstractButton* b : Find<QButtonGroup>("RadioGroup1Items")->buttons())
            if (b->text() == c.day) b->click();
        QStringList steps;
        bool underTheButton = true;
        int paintedAtFirstStep = -1;
        const auto watch = QObject::connect(bar, &QProgressBar::valueChanged, editor.get(), [&](int value) {
            steps << bar->text();
            underTheButton = underTheButton && bar->isVisible() && bar->geometry().top() >= show->geometry().bottom();
            if (paintedAtFirstStep < 0) paintedAtFirstStep = paints.count;
            if (value == 3 && bar->maximum() == 7 && c.checked.size() == 2) SaveShot(editor.get(), "editor_mid_glue");
        });
        show->click();
        QObject::disconnect(watch);
        EXPECT_EQ(steps, c.steps);
        EXPECT_TRUE(underTheButton);
        // No event loop ran: the text's box, away from the bar, was painted at each step only because the gluing
        // painted the window.
        EXPECT_GE(paints.count - paintedAtFirstStep, static_cast<int>(c.steps.size()) - 1);
        EXPECT_FALSE(bar->isVisible()) << "the bar goes with the gluing";
    }
}

// Each "Показать" starts afresh: the cell editor of the former table is closed with its edit, "Отменить" finds no
// copy of the former table, and Esc in the panel or the table leaves the window open and the table as it is.
TEST_F(EditorWindowTest, GluingAgainLeavesNothingOfTheFormerTable) {
    store::Exec(*tx, "insert into REPL (NAME, NUM, TEXT, REPL) values (?, ?, ?, ?)",
                {B("Каналы"), 1, B("Вести"), B("Вести 24")});
    GlueEverything();
    ui::EditorTableModel& model = editor->Table();
    Grid()->setCurrentIndex(model.index(8, 3));
    Find<QToolButton>("SpeedButton2")->click(); // the auto-replace run takes its undo copy
    ASSERT_GT(Grid()->SGUndo.RowCount(), 1);
    Grid()->setCurrentIndex(model.index(9, 3));
    ASSERT_TRUE(Memo1()->isVisible());
    Type(Memo1(), "Ночь ");

    for (QAbstractButton* b : Find<QButtonGroup>("RadioGroup1Items")->buttons())
        if (b->text() == "22.12.2015") b->click();
    Find<QToolButton>("SpeedButton3")->click();
    const std::vector<std::string> oneDay{"||||||",
                                          "|22.12.2015||Вторник, 22 декабря|||",
                                          "||||||",
                                          "|22.12.2015||Первый|||",
                                          "5|22.12.2015|07:00|Утро||Утро|Первый",
                                          "||||||"};
    EXPECT_FALSE(Memo1()->isVisible());
    Type(Memo1(), "X");
    Grid()->setCurrentIndex(model.index(4, 3));
    EXPECT_EQ(Body(), oneDay);

    ui::Messages::ClearShown();
    Find<QToolButton>("SpeedButton9")->click();
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|Буфер пустой!"});
    EXPECT_EQ(Body(), oneDay);

    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    for (QWidget* w : {static_cast<QWidget*>(Find<QListWidget>("CheckListBox1")), static_cast<QWidget*>(Grid())}) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 0, 0, 0, QStringLiteral("\x1b"), false, 1,
                      &keyboard);
        QApplication::sendEvent(w, &esc);
        EXPECT_TRUE(editor->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_EQ(Body(), oneDay);
}

TEST_F(EditorWindowTest, SavesTheGluingAsTxtRtfAndDos) {
    GlueEverything();
    struct Case {
        int format;
        const char* savedName;
        const char* golden;
    } cases[] = {
        {0, "Склейка 21.12.2015.txt", "glued.txt"},
        {1, "Склейка 21.12.2015.rtf", "glued.rtf"},
        {2, "Склейка 21.12.2015.txt", "glued_dos.txt"},
    };
    const QString folder = QString::fromStdString(dir_.path().string());
    for (const Case& c : cases) {
        fileFormat = c.format;
        ui::FileDialogs::SetNextFileName(folder + "/Склейка 21.12.2015");
        Find<QToolButton>("SpeedButton7")->click();
        EXPECT_EQ(ui::FileDialogs::AskedDefaults().back(), QStringLiteral("Склейка 21.12.2015"));
        const auto saved = dir_ / QString::fromUtf8(c.savedName).toStdString();
        ASSERT_TRUE(std::filesystem::exists(saved)) << c.savedName;
        EXPECT_EQ(ReadFile(saved), ReadFile(TestDataDir() / "editor" / c.golden)) << c.golden;
        std::filesystem::remove(saved);
        EXPECT_EQ(MemoText(), ""); // the text view keeps what it had
        EXPECT_TRUE(ShownTexts().empty());
    }

    // The cursor in "Название": time, type and short title; headings become empty lines. A name already ending
    // in ".txt" stays as it is; a cancelled dialog writes nothing.
    fileFormat = 0;
    Grid()->setCurrentIndex(editor->Table().index(5, 5));
    ui::FileDialogs::SetNextFileName(folder + "/short.txt");
    Find<QToolButton>("SpeedButton7")->click();
    EXPECT_EQ(ReadFile(dir_ / "short.txt"), "\r\n\r\n\r\n\r\n07:00 Новости\r\n08:00 Д/с Среда обитания\r\n\r\n\r\n"
                                            "09:00 Вести\r\n\r\n\r\n\r\n\r\n\r\n07:00 Утро\r\n\r\n"_w1251);
    const auto files = [this] { return std::distance(std::filesystem::directory_iterator(dir_.path()), {}); };
    const auto before = files();
    Find<QToolButton>("SpeedButton7")->click(); // no name queued: cancelled
    EXPECT_EQ(files(), before);

    // In the text view the lines of the text are written.
    Find<QAction>("N7")->trigger();
    fileFormat = 2;
    ui::FileDialogs::SetNextFileName(folder + "/text");
    Find<QToolButton>("SpeedButton7")->click();
    const std::string dos = ReadFile(dir_ / "text.txt");
    const auto iconv = RunProgram(FindOnPath("iconv"), {"-f", "CP866", "-t", "UTF-8"}, dos);
    EXPECT_EQ(QString::fromUtf8(iconv.out), MemoText().replace("\n", "\r\n") + "\r\n");
}

// The PDF file type of the save dialog writes a print proof: pdftotext reads back its lines, a page a day, in the
// form the cursor's column chooses, and pdffonts finds every font embedded.
TEST_F(EditorWindowTest, SavesTheGluingAsAPdfProof) {
    const auto pdftotext = FindOnPath("pdftotext");
    const auto pdffonts = FindOnPath("pdffonts");
    if (pdftotext.empty() || pdffonts.empty()) GTEST_SKIP() << "poppler-utils is not installed";
    GlueEverything();
    const QString pdfType = QStringLiteral("Оттиск для печати PDF (*.pdf)");
    const QString folder = QString::fromStdString(dir_.path().string());
    // Pages of the proof, each as its lines with the blanks between the columns closed up to one.
    auto pages = [&](const std::filesystem::path& pdf) {
        const auto r = RunProgram(pdftotext, {"-layout", pdf.string(), "-"});
        std::vector<QStringList> out;
        for (const QString& page : QString::fromUtf8(r.out).split('\f', Qt::SkipEmptyParts)) {
            QStringList lines;
            for (const QString& l : page.split('\n'))
                if (!l.trimmed().isEmpty()) lines << l.simplified();
            if (!lines.isEmpty()) out.push_back(lines);
        }
        return out;
    };
    struct Case {
        int format;
        int column; // the cursor's
        const char* chosenName;
        const char* savedName;
        std::vector<QStringList> pages;
    } cases[] = {
        {0,
         3,
         "Склейка 21.12.2015",
         "Склейка 21.12.2015.pdf",
         {{"Понедельник, 21 декабря", "Первый", "07:00 Новости", "08:00 Среда обитания", "Россия", "09:00 Вести",
           "Вечер", "стр. 1 из 2"},
          {"Вторник, 22 декабря", "Первый", "07:00 Утро", "стр. 2 из 2"}}},
        // The abbreviated form keeps the headings and leaves out "Вечер", which has neither time nor short title; a
        // name ending in ".pdf" stays; the format setting does not matter.
        {2,
         5,
         "short.pdf",
         "short.pdf",
         {{"Понедельник, 21 декабря", "Первый", "07:00 Новости", "08:00 Д/с Среда обитания", "Россия", "09:00 Вести",
           "стр. 1 из 2"},
          {"Вторник, 22 декабря", "Первый", "07:00 Утро", "стр. 2 из 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedName);
        fileFormat = c.format;
        Grid()->setCurrentIndex(editor->Table().index(5, c.column));
        ui::FileDialogs::SetNextFileName(folder + "/" + QString::fromUtf8(c.chosenName));
        ui::FileDialogs::SetNextFileType(pdfType);
        Find<QToolButton>("SpeedButton7")->click();
        EXPECT_TRUE(ShownTexts().empty());
        const auto saved = dir_ / QString::fromUtf8(c.savedName).toStdString();
        ASSERT_TRUE(std::filesystem::exists(saved));
        EXPECT_EQ(ReadFile(saved).substr(0, 5), "%PDF-");
        EXPECT_EQ(pages(saved), c.pages);
        const auto fonts = RunProgram(pdffonts, {saved.string()});
        const QStringList rows = QString::fromUtf8(fonts.out).split('\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(rows.isEmpty()) << fonts.out;
        for (const QString& row : rows) // name, type, encoding, then "emb" as yes or no
            EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes\\s")))) << row.toStdString();
        const auto info = RunProgram(FindOnPath("pdfinfo"), {saved.string()});
        EXPECT_NE(info.out.find("Склейка 21.12.2015"), std::string::npos) << info.out;
    }
    // The file types are offered with the setting's first; the text view's lines give the same proof as the table.
    EXPECT_EQ(ui::FileDialogs::AskedFilters().back(),
              QStringLiteral("Текст DOS (*.txt);;") + pdfType + QStringLiteral(";;XMLTV (*.xml)"));
    Grid()->setCurrentIndex(editor->Table().index(5, 3));
    Find<QAction>("N7")->trigger();
    ui::FileDialogs::SetNextFileName(folder + "/text");
    ui::FileDialogs::SetNextFileType(pdfType);
    Find<QToolButton>("SpeedButton7")->click();
    EXPECT_EQ(pages(dir_ / "text.pdf"), cases[0].pages);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "text.txt"));
}

TEST_F(EditorWindowTest, SavingThroughASymbolicLinkIsRefusedAndShown) {
    GlueEverything();
    fileFormat = 0;
    orlamo::testing::TempDir outside;
    WriteFile(outside / "victim.txt", "precious");
    std::filesystem::create_symlink(outside / "victim.txt", dir_ / "linked.txt");
    ui::Messages::ClearShown();
    ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "linked").string()));
    Find<QToolButton>("SpeedButton7")->click();
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "linked.txt"));
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, QStringLiteral("Файл ") +
                                                 QString::fromStdString((dir_ / "linked.txt").string()) +
                                                 QStringLiteral(" не записан: на его месте символическая ссылка."));
    EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::Error);
}

TEST_F(EditorWindowTest, AFailedSaveNamesACyrillicFolderAsTyped) {
    GlueEverything();
    fileFormat = 0;
    const QString target = QString::fromStdString(dir_.path().string()) + QStringLiteral("/Полосы/нет/Склейка");
    ui::Messages::ClearShown();
    ui::FileDialogs::SetNextFileName(target);
    Find<QToolButton>("SpeedButton7")->click();
    ASSERT_EQ(ShownTexts().size(), 1u);
    // The reason follows in the system's words.
    EXPECT_EQ(ui::Messages::Shown()[0].text, QStringLiteral("Не удалось записать файл ") + target + ".txt: " +
                                                 QString::fromStdString(std::generic_category().message(ENOENT)));
    EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::Error);
}

TEST_F(EditorWindowTest, LibreOfficeReadsTheSavedRtfAsParagraphs) {
    const auto soffice = FindOnPath("soffice");
    if (soffice.empty()) GTEST_SKIP() << "soffice (package libreoffice-writer-nogui) is not installed";
    GlueEverything();
    fileFormat = 1;
    ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "glued").string()));
    Find<QToolButton>("SpeedButton7")->click();
    const auto r = RunProgram(soffice, {"-env:UserInstallation=file://" + (dir_ / "profile").string(), "--headless",
                                        "--convert-to", "txt:Text", "--outdir", (dir_ / "out").string(),
                                        (dir_ / "glued.rtf").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QString expected = QString::fromUtf8("\xEF\xBB\xBF");
    for (const std::string& line : text::SaveLines(editor->Table().Table(), text::LineForm::Full))
        expected += ui::FromCp1251(line) + "\n";
    EXPECT_EQ(QString::fromUtf8(ReadFile(dir_ / "out" / "glued.txt")), expected);
    EXPECT_TRUE(expected.contains("09:00 Вести\n"));
}

TEST_F(EditorWindowTest, XmlPacketOfTheGluedTableParses) {
    GlueEverything();
    Find<QAction>("XML1")->trigger();
    EXPECT_TRUE(RichMemo()->isVisible());
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_FALSE(Find<QToolButton>("SokrStart")->isVisible());
    const QStringList lines = MemoText().split('\n');
    ASSERT_EQ(lines.size(), 3 + 16 + 2);
    EXPECT_EQ(lines[0], R"(<?xml version="1.0" encoding="Windows-1251"?>)");
    EXPECT_EQ(lines[7], R"(<ROW CHENELNAME="Первый" EFIRDATE="21.12.2015" EFIRTIME="07:00" TEXT="Новости" )"
                        R"(TYPE="" NAME="Новости" />)");
    EXPECT_EQ(lines[18], R"(<ROW CHENELNAME="" EFIRDATE="" EFIRTIME="" TEXT="" TYPE="" NAME="" />)");
    EXPECT_EQ(lines.last(), "</DATAPACKET>");

    const auto xmllint = FindOnPath("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint (package libxml2-utils) is not installed";
    WriteFile(dir_ / "packet.xml", editor->RichMemoText());
    const auto r = RunProgram(xmllint, {"--noout", (dir_ / "packet.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    Find<QAction>("N12")->trigger(); // the table is as before
    EXPECT_EQ(Body(), GluedRows());
}

TEST_F(EditorWindowTest, PrintsTheDatedRowsOfTheTable) {
    if (FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext (package poppler-utils) is not installed";
    GlueEverything();
    const auto pdf = dir_ / "print.pdf";
    TChenelTab::SetPrintFileForTests(QString::fromStdString(pdf.string()));
    // The print shows its pages first; printing from the preview writes them.
    const auto seen = PrintFromPreview();
    Find<QToolButton>("SpeedButton6")->click();
    EXPECT_EQ(seen->title, QStringLiteral("Предварительный просмотр"));
    EXPECT_EQ(seen->pages, 1);
    QStringList printed = PdfLines(pdf);
    printed.removeIf([](const QString& l) { return l == "1"; }); // the page number
    EXPECT_EQ(printed, (QStringList{"Понедельник, 21 декабря", "Первый", "07:00 Новости", "08:00 Среда обитания",
                                    "Россия", "09:00 Вести", "Вечер", "Вторник, 22 декабря", "Первый", "07:00 Утро"}));
    EXPECT_EQ(MemoText().split('\n').size(), 10); // the text view keeps the printed lines

    Find<QAction>("N7")->trigger(); // the text view prints as it is
    std::filesystem::remove(pdf);
    PrintFromPreview();
    Find<QToolButton>("SpeedButton6")->click();
    EXPECT_TRUE(PdfLines(pdf).contains("Понедельник, 21 декабря"));

    // Former bug: a line longer than the page was cut at its right edge, as the view does not wrap it.
    QString longLine = QStringLiteral("12:00");
    for (int i = 1; i <= 40; ++i)
        longLine += QStringLiteral(" слово%1").arg(i);
    Find<QPlainTextEdit>("RichMemo")->setPlainText(longLine);
    std::filesystem::remove(pdf);
    PrintFromPreview();
    Find<QToolButton>("SpeedButton6")->click();
    const QString printedText = PdfLines(pdf).join(' ');
    EXPECT_TRUE(printedText.contains(QStringLiteral("слово40"))) << printedText.toStdString();
    EXPECT_TRUE(printedText.contains(QStringLiteral("слово20"))) << printedText.toStdString();
    TChenelTab::SetPrintFileForTests({});
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(EditorWindowTest, PrintingThatCannotStartIsTold) {
    GlueEverything();
    const QString unwritable = QString::fromStdString(dir_.path().string()) + QStringLiteral("/нет/печать.pdf");
    TChenelTab::SetPrintFileForTests(unwritable);
    Find<QToolButton>("SpeedButton6")->click();
    TChenelTab::SetPrintFileForTests({});
    // This machine has no printer installed: the ordinary print says so too.
    Find<QToolButton>("SpeedButton6")->click();
    ASSERT_EQ(ui::Messages::Shown().size(), 2u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, "Не удалось записать файл " + unwritable);
    EXPECT_EQ(ui::Messages::Shown()[1].text, QStringLiteral("Нет принтера для печати."));
    EXPECT_EQ(ui::Messages::Shown()[1].icon, ui::Icon::Error);
}

// At 96 dpi the window opens at its design size, centred on the main window, and every channel name of the table
// stands on one line without a horizontal scroll.
TEST_F(EditorWindowTest, OpensAtItsSizeCentredWithTheChannelColumnWhole) {
    QWidget mainWindow;
    mainWindow.setGeometry(40, 30, 1017, 502);
    Add(ProgrammeRow{40, kMon, "Первый канал", "R", "TAB", 1});
    Add(ItemRow{40, kMon, "06:00", "Доброе утро", "", "Доброе утро"});
    Add(ItemRow{40, kMon, "09:00", "Новости", "", "Новости"});
    current = {40, "TAB", "", B("Первый канал"), 0};
    EditorContext context = Context();
    context.centreOn = &mainWindow;
    editor->SetContext(context);
    editor->Prepare(false, B("(R) Первый канал"));
    editor->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->size(), QSize(928, 563));
    // Within the window frame's width, which the platform adds around the placed window.
    EXPECT_LE((editor->geometry().center() - mainWindow.geometry().center()).manhattanLength(), 4);
    const QFontMetrics metrics(Grid()->font());
    EXPECT_GT(Grid()->columnWidth(text::kColChannel), metrics.horizontalAdvance(QStringLiteral("Первый канал")));
    int total = 0;
    for (int c = 0; c < text::kColumnCount; ++c)
        total += Grid()->columnWidth(c);
    EXPECT_LE(total, Grid()->viewport()->width());
    EXPECT_EQ(Grid()->rowHeight(1), Grid()->rowHeight(2)) << "no row grows for its channel";
    // Former bug: the last menu item hid behind the menu bar's "»" at this size. Every item stands in the bar.
    auto* bar = Find<QMenuBar>("MainMenu1");
    for (QAction* a : bar->actions()) {
        const QRect place = bar->actionGeometry(a);
        EXPECT_FALSE(place.isEmpty()) << a->text().toStdString();
        EXPECT_LE(place.right(), bar->width()) << a->text().toStdString() << " " << place.right();
    }
    const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!more || !more->isVisible());
}

// Former bug: the channel list kept four columns whatever their lines, so a long channel line was cut
// ("Первый канал 2 (R) …"). At the opening size every line stands whole beside its check box, in fewer columns
// when it must be.
TEST_F(EditorWindowTest, TheGluingListShowsEveryChannelLineWhole) {
    const char* names[] = {"Первый канал 2",
                           "Россия 1 (Москва)",
                           "Культура Санкт-Петербург",
                           "НТВ",
                           "Пятый канал Петербург",
                           "Карусель международный",
                           "Домашний",
                           "ТВ Центр"};
    std::int64_t key = 60;
    for (const char* name : names) {
        Add(ProgrammeRow{key, kMon, name, "R", "TAB", static_cast<int>(key), std::nullopt, "Новая загрузка!",
                         std::nullopt, "2"});
        Add(ItemRow{key++, kMon, "07:00", "Новости", "", "Новости"});
    }
    ShowGluing("21.12.2015");
    editor->resize(928, 563);
    QCoreApplication::processEvents();
    auto* list = Find<QListWidget>("CheckListBox1");
    ASSERT_EQ(list->count(), 8);
    const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        EXPECT_GE(list->visualItemRect(item).width(), list->fontMetrics().horizontalAdvance(item->text()) + box + 8)
            << item->text().toStdString();
    }
    SaveShot(editor.get(), "editor_gluing_long_channels");
}

TEST_F(EditorWindowTest, Screenshots) {
    shiftTime = true;
    Add(ProgrammeRow{40, kMon, "Первый", "R", "TAB", 1, 3});
    Add(ItemRow{40, kMon, "06:00",
                "Доброе утро. Информационно-развлекательная программа с новостями, погодой и "
                "гостями в студии, прямой эфир из Москвы",
                "", "Доброе утро"});
    Add(ItemRow{40, kMon, "09:00", "Новости", "", "Новости"});
    Add(ItemRow{40, kMon, "", "Без времени"});
    Add(ItemRow{40, kMon, "09:15", "Х/ф «Москва слезам не верит». Среда", "Х/ф", "Москва слезам не верит"});
    ShowProgramme({40, "TAB", "", B("Первый"), 3});
    Grid()->setCurrentIndex(editor->Table().index(1, 3));
    editor->grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveShot(editor.get(), "editor_table"));
    Find<QAction>("N7")->trigger();
    EXPECT_TRUE(SaveShot(editor.get(), "editor_text"));
    editor->close();

    GlueEverything();
    EXPECT_EQ(Grid()->rowHeight(0), 18); // a row grown for the former table is not kept
    editor->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid()->rowHeight(0), 18); // nor by a request made while it was shown
    EXPECT_TRUE(SaveShot(editor.get(), "editor_glued"));

    TempDir out;
    TChenelTab::SetPrintFileForTests(QString::fromStdString((out.path() / "print.pdf").string()));
    const auto seen = PrintFromPreview("print_preview");
    Find<QToolButton>("SpeedButton6")->click();
    TChenelTab::SetPrintFileForTests({});
    EXPECT_EQ(seen->pages, 1);
}
