// The editor's editing operations on both views: case changes with their undo, copy, inserting and deleting rows,
// undo of the table, clearing everything, blank marks, word wrap and the space bar; and the table model adapter
// under QAbstractItemModelTester.
#include "editor_test_fixture.h"
#include "platform/w1251_literal.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

const store::Date kMon{2015, 12, 21};
const store::Date kTue{2015, 12, 22};

class EditorEditingTest : public EditorFixture {
protected:
    void ShowTable() {
        shiftTime = false;
        if (added_) {
            ShowProgramme({10, "TAB", "", B("Первый"), 3});
            return;
        }
        added_ = true;
        Add(ProgrammeRow{10, kMon, "Первый", "R", "TAB", 1, 3});
        Add(ItemRow{10, kMon, "07:30", "Новости", "", "Новости"});
        Add(ItemRow{10, kMon, "08:00", "Х/ф «Кин-дза-дза»", " Х/ф ", " Кин-дза-дза "});
        Add(ItemRow{10, kTue, "09:15", "Погода", "", "Погода"});
        ShowProgramme({10, "TAB", "", B("Первый"), 3});
    }
    void ShowText(const char* text) { ShowProgramme({11, "TXT", B(text), B("НТВ"), 0}); }
    void SetCurrent(int tableRow, int column) { Grid()->setCurrentIndex(editor->Table().IndexOf(tableRow, column)); }
    QModelIndex Current() const { return Grid()->currentIndex(); }
    bool added_ = false;
};

} // namespace

TEST_F(EditorEditingTest, CaseChangesOfTheTextViewAndTheirUndo) {
    ShowText("");
    struct Case {
        const char* action;
        QString text, changed;
    } cases[] = {
        {"N1", "ПРЕМЬЕРА. Новый фильм", "Премьера. Новый фильм"},
        {"N5", "ПРЕМЬЕРА ФИЛЬМА", "Премьера Фильма"},
        {"N1", "фильм «москва слезам не верит»", "Фильм «москва слезам не верит»"},
        {"N5", "фильм «москва слезам не верит»", "Фильм «Москва Слезам Не Верит»"},
        {"N1", "ЁЛКИ", "ЁЛки"},
        {"N2", "ЁЛКИ и CNN", "ёлки и cnn"},
        {"N3", "ёлки\nи cnn", "ЁЛКИ\nИ CNN"}, // across a line break
    };
    for (const Case& c : cases) {
        RichMemo()->setPlainText(c.text);
        Find<QAction>("N4")->trigger(); // select all
        Find<QAction>(c.action)->trigger();
        EXPECT_EQ(MemoText(), c.changed) << c.text.toStdString();
        EXPECT_EQ(ui::FromCp1251(RichMemo()->UndoText).replace("\r\n", "\n"), c.text);
        Find<QToolButton>("SpeedButton9")->click();
        EXPECT_EQ(MemoText(), c.text);
        EXPECT_TRUE(RichMemo()->UndoText.empty());
    }

    // Only the selection changes; with nothing selected nothing does, yet the undo copy is taken.
    RichMemo()->setPlainText("новости дня");
    QTextCursor cursor = RichMemo()->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    RichMemo()->setTextCursor(cursor);
    Find<QAction>("N3")->trigger();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
    RichMemo()->setTextCursor(QTextCursor(RichMemo()->document()));
    Find<QAction>("N3")->trigger();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
    EXPECT_EQ(ui::FromCp1251(RichMemo()->UndoText), "новости ДНЯ");

    // Without an undo copy the control undoes its own last edit.
    Find<QToolButton>("SpeedButton9")->click();
    EXPECT_TRUE(RichMemo()->UndoText.empty());
    RichMemo()->moveCursor(QTextCursor::End);
    Type(RichMemo(), " 24");
    EXPECT_EQ(MemoText(), "новости ДНЯ 24");
    Find<QToolButton>("SpeedButton9")->click();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
}

TEST_F(EditorEditingTest, CaseChangeInTheCellEditorAndUndoOfTheTable) {
    ShowTable();
    SetCurrent(1, 3);
    ASSERT_TRUE(Memo1()->isVisible());
    Memo1()->selectAll();
    Find<QAction>("N3")->trigger();
    EXPECT_EQ(Memo1()->toPlainText(), "НОВОСТИ");
    EXPECT_EQ(RichMemo()->UndoText, editor->RichMemoText()); // the text view's copy, as always
    SetCurrent(2, 3);                                        // the edit goes into its cell
    EXPECT_EQ(Body()[0], "1|21.12.2015|07:30|НОВОСТИ||Новости|Первый");

    // No copy of the table yet.
    Find<QToolButton>("SpeedButton9")->click();
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, QStringLiteral("Буфер пустой!"));
    EXPECT_EQ(ui::Messages::Shown()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(Body()[0], "1|21.12.2015|07:30|НОВОСТИ||Новости|Первый");

    // A copy (as the auto-replace run takes it) is restored, as often as asked; its row count comes with it.
    text::EditorTable copy = editor->Table().Table();
    copy.Cell(1, 3) = B("Новости");
    copy.SetRowCount(3);
    Grid()->SGUndo = copy;
    Find<QToolButton>("SpeedButton10")->click();
    for (int i = 0; i < 2; ++i) {
        Find<QToolButton>("SpeedButton9")->click();
        EXPECT_EQ(Body(),
                  (std::vector<std::string>{"1|21.12.2015|07:30|Новости||Новости|Первый",
                                            "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый"}));
    }
    EXPECT_EQ(Grid()->SGUndo.RowCount(), 3);
}

TEST_F(EditorEditingTest, CopiesInBothViewsWithTheRussianLayoutForTheTime) {
    ShowTable();
    QClipboard* clipboard = QApplication::clipboard();
    struct Case {
        int column;
        QString text;
    } cases[] = {
        // The full form keeps the time as it is, the short form trims time, type and title.
        {3, "07:30 Новости\r\n08:00 Х/ф «Кин-дза-дза»\r\n09:15 Погода\r\n"},
        {5, "07:30 Новости\r\n08:00 Х/ф Кин-дза-дза\r\n09:15 Погода\r\n"},
    };
    for (const Case& c : cases) {
        SetCurrent(1, c.column);
        Find<QAction>("N8")->trigger();
        EXPECT_EQ(clipboard->text(), c.text) << c.column;
    }
    EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutRussian); // the editor's own, as before the copy
    platform::ActivateKeyboardLayout(platform::kLayoutEnglish);
    Find<QAction>("N8")->trigger();
    EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutEnglish);

    Find<QAction>("N7")->trigger();
    QTextCursor cursor = RichMemo()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    RichMemo()->setTextCursor(cursor);
    Find<QAction>("N8")->trigger();
    EXPECT_EQ(clipboard->text(), "07:30 Новости");
    EXPECT_FALSE(RichMemo()->textCursor().hasSelection());
}

TEST_F(EditorEditingTest, InsertsDeletesAndClearsRows) {
    ShowTable();
    SetCurrent(2, 4);
    Find<QAction>("N10")->trigger(); // below the current row, with its date; the cursor on the new row's time
    EXPECT_EQ(Body(),
              (std::vector<std::string>{"1|21.12.2015|07:30|Новости||Новости|Первый",
                                        "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый",
                                        "|21.12.2015|||||", "3|22.12.2015|09:15|Погода||Погода|Первый", "||||||"}));
    EXPECT_EQ(Current(), editor->Table().IndexOf(3, 2));
    SetCurrent(4, 1);
    Find<QAction>("N10")->trigger(); // below the last item
    EXPECT_EQ(Body()[4], "|22.12.2015|||||");
    EXPECT_EQ(Body().size(), 6u);

    SetCurrent(1, 3);
    Find<QAction>("N11")->trigger();
    EXPECT_EQ(Body().size(), 5u);
    EXPECT_EQ(Body()[0], "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый");

    Find<QAction>("N7")->trigger(); // neither works in the text view
    Find<QAction>("N10")->trigger();
    Find<QAction>("N11")->trigger();
    EXPECT_EQ(Body().size(), 5u);
    Find<QAction>("N12")->trigger();

    for (int i = 0; i < 4; ++i) {
        SetCurrent(1, 3);
        Find<QAction>("N11")->trigger();
    }
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"}); // the last row is emptied, not removed
    editor->Table().SetCell(1, 3, B("Утро"));
    Find<QAction>("N11")->trigger();
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"});

    editor->close();
    ShowTable();
    RichMemo()->setPlainText("text");
    Find<QToolButton>("SpeedButton10")->click(); // everything empty, the row count kept, no question
    EXPECT_EQ(Body(), (std::vector<std::string>{"||||||", "||||||", "||||||", "||||||"}));
    EXPECT_EQ(MemoText(), "");
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(EditorEditingTest, BlankMarksWordWrapAndTheSpaceBar) {
    ShowText("a b\r\n\tc");
    Find<QToolButton>("SysButton")->click();
    EXPECT_EQ(MemoText(), "a·b¶\n¬c");
    Find<QToolButton>("SysButton")->click();
    EXPECT_EQ(MemoText(), "a b\n\tc");

    Find<QToolButton>("SpeedButton8")->click();
    EXPECT_EQ(RichMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(RichMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Find<QToolButton>("SpeedButton8")->click();
    EXPECT_EQ(RichMemo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(RichMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    RichMemo()->moveCursor(QTextCursor::End);
    // The space bar types its space like every other key (the event comes from a keyboard of the test's own: the
    // application's default keyboard device outlives the test application and fails at exit).
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 0, 0, 0, QStringLiteral(" "), false, 1, &keyboard);
    QApplication::sendEvent(RichMemo(), &space);
    Type(RichMemo(), "d");
    EXPECT_EQ(MemoText(), "a b\n\tc d");

    Find<QToolButton>("SysButton")->click(); // a new show raises the button
    editor->close();
    ShowText("x");
    EXPECT_FALSE(Find<QToolButton>("SysButton")->isChecked());
}

TEST_F(EditorEditingTest, RowsMoveByDraggingTheirNumberCell) {
    ShowTable();
    QAbstractItemModelTester tester(&editor->Table(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto drag = [&](int fromRow, int toRow, int column = 0) {
        QWidget* viewport = Grid()->viewport();
        const QRect from = Grid()->visualRect(editor->Table().IndexOf(fromRow, column));
        const QRect to = Grid()->visualRect(editor->Table().IndexOf(toRow, column));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from.center());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to.center());
    };
    auto titles = [&] {
        std::string s;
        for (int r = 1; r <= 3; ++r)
            s += ui::FromCp1251(editor->Table().Table().Cell(r, text::kColFullTitle)).toStdString() + ";";
        return s;
    };
    drag(1, 3); // down: the rows between close up
    EXPECT_EQ(titles(), "Х/ф «Кин-дза-дза»;Погода;Новости;");
    EXPECT_EQ(Current(), editor->Table().IndexOf(3, text::kColFullTitle));
    drag(3, 1); // and back up
    EXPECT_EQ(titles(), "Новости;Х/ф «Кин-дза-дза»;Погода;");
    drag(1, 3, text::kColTime); // any other cell is not a handle
    EXPECT_EQ(titles(), "Новости;Х/ф «Кин-дза-дза»;Погода;");
}

// Former bug: "Удалить строку" brought the cell editor back over the row that took the deleted row's place, and
// what was typed into it then went into a row below. Whatever changes the rows, the editor is closed or lies over
// the current cell, and typing into it changes that cell alone.
TEST_F(EditorEditingTest, TheCellEditorNeverOutlivesItsRow) {
    const std::string r1 = "1|21.12.2015|07:30|Новости||Новости|Первый";
    const std::string r2 = "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый";
    const std::string edited = "2|21.12.2015|08:00|Х/ф «Кин-дза-дза» 2| Х/ф | Кин-дза-дза |Первый";
    const std::string r3 = "3|22.12.2015|09:15|Погода||Погода|Первый";
    const std::string empty = "||||||";
    TestMouse mouse;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> body; // after the change; an edit of a row that stays goes into that row
        bool editorStays;              // the change itself selects a cell, whose editor then opens
    } cases[] = {
        {"delete the row", [&] { Find<QAction>("N11")->trigger(); }, {r1, r3, empty}, false},
        {"delete the last item", // after its own edit; the one left behind stays in its row
         [&] {
             SetCurrent(3, 3);
             Memo1()->moveCursor(QTextCursor::End);
             Type(Memo1(), " 3");
             Find<QAction>("N11")->trigger();
         },
         {r1, edited, empty},
         false},
        {"insert a row", [&] { Find<QAction>("N10")->trigger(); }, {r1, edited, "|21.12.2015|||||", r3, empty}, true},
        {"drag the row up",
         [&] {
             QWidget* viewport = Grid()->viewport();
             mouse.Send(viewport, QEvent::MouseButtonPress, Grid()->visualRect(editor->Table().IndexOf(2, 0)).center());
             mouse.Send(viewport, QEvent::MouseButtonRelease,
                        Grid()->visualRect(editor->Table().IndexOf(1, 0)).center());
         },
         {edited, r1, r3, empty},
         true},
        {"a row removed by the model", [&] { editor->Table().DeleteRow(1); }, {edited, r3, empty}, false},
        {"a row inserted above by the model",
         [&] { editor->Table().InsertRowBelow(1); },
         {r1, "|21.12.2015|||||", edited, r3, empty},
         false},
        {"undo of the table",
         [&] {
             Grid()->SGUndo = editor->Table().Table();
             Grid()->SGUndo.SetRowCount(3);
             Find<QToolButton>("SpeedButton9")->click();
         },
         {r1, r2},
         true}, // the rebuilt table keeps the current cell, so its editor opens over it again
        {"gather repeats", [&] { Find<QToolButton>("BtnGroupDubl")->click(); }, {r1, edited, r3, empty}, true},
        {"reopen",
         [&] {
             editor->close();
             ShowTable();
         },
         {r1, r2, r3, empty},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowTable();
        SetCurrent(2, 3);
        ASSERT_TRUE(Memo1()->isVisible());
        Memo1()->moveCursor(QTextCursor::End);
        Type(Memo1(), " 2");
        c.change();
        EXPECT_EQ(Body(), c.body);
        EXPECT_EQ(Memo1()->isVisible(), c.editorStays);
        const QModelIndex at = Current();
        if (Memo1()->isVisible()) { // over the current cell, with its text
            ASSERT_TRUE(at.isValid());
            EXPECT_EQ(Memo1()->pos(), Grid()->visualRect(at).topLeft() + QPoint(2, 2));
            EXPECT_EQ(Memo1()->toPlainText(), at.data().toString());
        }

        // Typing now changes the current cell if its editor is open, and nothing else.
        std::vector<std::string> expected = Body();
        if (Memo1()->isVisible()) {
            QStringList cells = QString::fromStdString(expected[static_cast<std::size_t>(at.row())]).split('|');
            cells[at.column()] += "X";
            expected[static_cast<std::size_t>(at.row())] = cells.join('|').toStdString();
        }
        Memo1()->moveCursor(QTextCursor::End);
        Type(Memo1(), "X");
        SetCurrent(1, 6);
        EXPECT_EQ(Body(), expected);
        editor->close();
    }
}

// Former bug: Esc anywhere in the window closed it and threw every edit away. Esc keeps each control's own meaning
// (in the cell editor it cancels the edit); the window closes only through its close button.
TEST_F(EditorEditingTest, EscNeitherClosesTheWindowNorLosesItsContent) {
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    auto esc = [&](QWidget* w) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, Qt::Key_Escape, Qt::NoModifier, 0, 0, 0, QStringLiteral("\x1b"), false, 1, &keyboard);
            QApplication::sendEvent(w, &e);
        }
    };
    ShowTable();
    const std::vector<std::string> body = Body();
    SetCurrent(2, 3);
    Type(Memo1(), "Погода");
    esc(Memo1()); // cancels the cell's edit
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(Memo1()->isVisible());
    SetCurrent(1, 3);
    EXPECT_EQ(Body(), body);
    SetCurrent(2, 3);
    EXPECT_EQ(Memo1()->toPlainText(), "Х/ф «Кин-дза-дза»");

    esc(Grid());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Body(), body);

    Find<QAction>("N7")->trigger();
    Type(RichMemo(), "Утро ");
    const QString text = MemoText();
    esc(RichMemo());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(MemoText(), text);

    editor->close();
    EXPECT_FALSE(editor->isVisible());
}

// Former bug: "Отменить" in a new opening brought back the copy of another programme taken in an earlier one.
TEST_F(EditorEditingTest, UndoCopiesBelongToOneOpening) {
    store::Exec(*tx, "insert into REPL (NAME, NUM, TEXT, REPL) values (?, ?, ?, ?)",
                {B("Кино"), 1, B("Новости"), B("Вести")});
    Add(ProgrammeRow{12, kMon, "НТВ", "R", "TAB", 2});
    Add(ItemRow{12, kMon, "10:00", "Спорт", "", "Спорт"});
    Add(ProgrammeRow{13, kMon, "СТС", "R", "TXT", 3, std::nullopt, "Новая загрузка!", std::nullopt, "", "Кино дня"});
    struct Case {
        const char* name;
        editor::CurrentProgramme next;
    } cases[] = {
        {"a table", {12, "TAB", "", B("НТВ"), 0}},
        {"a text", {13, "TXT", B("Кино дня"), B("СТС"), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowTable(); // both copies taken: the text view's by a case change, the table's by an auto-replace run
        SetCurrent(1, 3);
        Memo1()->selectAll();
        Find<QAction>("N3")->trigger();
        Find<QToolButton>("SpeedButton2")->click();
        ASSERT_FALSE(RichMemo()->UndoText.empty());
        ASSERT_GT(Grid()->SGUndo.RowCount(), 1);
        editor->close();

        ShowProgramme(c.next);
        const std::vector<std::string> body = Body();
        const QString text = MemoText();
        ui::Messages::ClearShown();
        Find<QToolButton>("SpeedButton9")->click();
        EXPECT_EQ(Body(), body);
        EXPECT_EQ(MemoText(), text);
        EXPECT_EQ(ShownTexts(),
                  editor->TableViewShown() ? std::vector<QString>{"Orlamo|Буфер пустой!"} : std::vector<QString>{});
        editor->close();
    }
}

TEST(EditorTableModel, BehavesAsAQtModel) {
    GuiApp();
    ui::EditorTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    text::EditorTable table = text::EditorTable::Empty();
    table.SetRowCount(4);
    table.Cell(1, 0) = "1";
    table.Cell(1, 1) = "21.12.2015";
    table.Cell(1, 2) = "7.30";
    table.Cell(1, 3) = "Среда дня"_w1251;
    table.Cell(2, 1) = "21.12.2015";
    table.Cell(2, 3) = "Channel";
    model.SetTable(table);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Полное название"));
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("Среда дня"));
    EXPECT_EQ(model.flags(model.index(0, 3)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid()); // the fixed column keeps its own

    auto shade = [&](int row) { return model.index(row, 2).data(ui::EditorTableModel::ShadeRole).toInt(); };
    EXPECT_EQ(shade(0), static_cast<int>(ui::RowShade::Normal)); // no weekday names known yet
    model.SetDayNames(EditorFixture::DayNames());
    EXPECT_EQ(shade(0), static_cast<int>(ui::RowShade::Yellow));
    EXPECT_EQ(shade(1), static_cast<int>(ui::RowShade::Green));
    EXPECT_EQ(shade(2), static_cast<int>(ui::RowShade::Cream));
    model.SetCell(1, 3, "News");
    EXPECT_EQ(shade(0), static_cast<int>(ui::RowShade::Normal));
    model.SetCell(1, 2, "");
    EXPECT_EQ(shade(0), static_cast<int>(ui::RowShade::Pink));

    model.InsertRowBelow(3);
    model.InsertRowBelow(1);
    EXPECT_EQ(model.Table().RowCount(), 6);
    EXPECT_EQ(model.Table().Cell(2, 1), "21.12.2015");
    model.DeleteRow(1);
    model.DeleteRow(5); // past the end: nothing
    EXPECT_EQ(model.Table().RowCount(), 5);
    model.ClearCells();
    EXPECT_EQ(model.Table().RowCount(), 5);
    EXPECT_EQ(model.Table().rows[0], text::EditorTable::Headers());
    model.SetTable(text::EditorTable::Empty());
    model.DeleteRow(1);
    EXPECT_EQ(model.rowCount(), 1);
}
