// The editor's editing operations on both views: case changes with their undo, copy, inserting and deleting rows,
// undo of the table, clearing everything, blank marks, word wrap and the space bar; and the table model adapter
// under QAbstractItemModelTester.
#include "editor_test_fixture.h"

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
    void SetCurrent(int tableRow, int column) {
        editor->StringGrid1->setCurrentIndex(editor->Table().IndexOf(tableRow, column));
    }
    QModelIndex Current() const { return editor->StringGrid1->currentIndex(); }
    bool added_ = false;
};

} // namespace

TEST_F(EditorEditingTest, CaseChangesOfTheTextViewAndTheirUndo) {
    ShowText("");
    struct Case {
        QAction* TChenelTab::*action;
        QString text, changed;
    } cases[] = {
        {&TChenelTab::N1, "ПРЕМЬЕРА. Новый фильм", "Премьера. Новый фильм"},
        {&TChenelTab::N5, "ПРЕМЬЕРА ФИЛЬМА", "Премьера Фильма"},
        {&TChenelTab::N1, "фильм «москва слезам не верит»", "Фильм «москва слезам не верит»"},
        {&TChenelTab::N5, "фильм «москва слезам не верит»", "Фильм «Москва Слезам Не Верит»"},
        {&TChenelTab::N1, "ЁЛКИ", "ЁЛки"},
        {&TChenelTab::N2, "ЁЛКИ и CNN", "ёлки и cnn"},
        {&TChenelTab::N3, "ёлки\nи cnn", "ЁЛКИ\nИ CNN"}, // across a line break
    };
    for (const Case& c : cases) {
        editor->RichMemo->setPlainText(c.text);
        editor->N4->trigger(); // select all
        ((*editor).*c.action)->trigger();
        EXPECT_EQ(MemoText(), c.changed) << c.text.toStdString();
        EXPECT_EQ(ui::FromCp1251(editor->UndoText).replace("\r\n", "\n"), c.text);
        editor->SpeedButton9->click();
        EXPECT_EQ(MemoText(), c.text);
        EXPECT_TRUE(editor->UndoText.empty());
    }

    // Only the selection changes; with nothing selected nothing does, yet the undo copy is taken.
    editor->RichMemo->setPlainText("новости дня");
    QTextCursor cursor = editor->RichMemo->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    editor->RichMemo->setTextCursor(cursor);
    editor->N3->trigger();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
    editor->RichMemo->setTextCursor(QTextCursor(editor->RichMemo->document()));
    editor->N3->trigger();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
    EXPECT_EQ(ui::FromCp1251(editor->UndoText), "новости ДНЯ");

    // Without an undo copy the control undoes its own last edit.
    editor->SpeedButton9->click();
    EXPECT_TRUE(editor->UndoText.empty());
    editor->RichMemo->moveCursor(QTextCursor::End);
    Type(editor->RichMemo, " 24");
    EXPECT_EQ(MemoText(), "новости ДНЯ 24");
    editor->SpeedButton9->click();
    EXPECT_EQ(MemoText(), "новости ДНЯ");
}

TEST_F(EditorEditingTest, CaseChangeInTheCellEditorAndUndoOfTheTable) {
    ShowTable();
    SetCurrent(1, 3);
    ASSERT_TRUE(editor->Memo1->isVisible());
    editor->Memo1->selectAll();
    editor->N3->trigger();
    EXPECT_EQ(editor->Memo1->toPlainText(), "НОВОСТИ");
    EXPECT_EQ(editor->UndoText, editor->RichMemoText()); // the text view's copy, as always
    SetCurrent(2, 3);                                    // the edit goes into its cell
    EXPECT_EQ(Body()[0], "1|21.12.2015|07:30|НОВОСТИ||Новости|Первый");

    // No copy of the table yet.
    editor->SpeedButton9->click();
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, QStringLiteral("Буфер пустой!"));
    EXPECT_EQ(ui::Messages::Shown()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(Body()[0], "1|21.12.2015|07:30|НОВОСТИ||Новости|Первый");

    // A copy (as the auto-replace run takes it) is restored, as often as asked; its row count comes with it.
    text::EditorTable copy = editor->Table().Table();
    copy.Cell(1, 3) = B("Новости");
    copy.SetRowCount(3);
    editor->SGUndo = copy;
    editor->SpeedButton10->click();
    for (int i = 0; i < 2; ++i) {
        editor->SpeedButton9->click();
        EXPECT_EQ(Body(),
                  (std::vector<std::string>{"1|21.12.2015|07:30|Новости||Новости|Первый",
                                            "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый"}));
    }
    EXPECT_EQ(editor->SGUndo.RowCount(), 3);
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
        editor->N8->trigger();
        EXPECT_EQ(clipboard->text(), c.text) << c.column;
    }
    EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutRussian); // the editor's own, as before the copy
    platform::ActivateKeyboardLayout(platform::kLayoutEnglish);
    editor->N8->trigger();
    EXPECT_EQ(platform::ActiveKeyboardLayout(), platform::kLayoutEnglish);

    editor->N7->trigger();
    QTextCursor cursor = editor->RichMemo->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    editor->RichMemo->setTextCursor(cursor);
    editor->N8->trigger();
    EXPECT_EQ(clipboard->text(), "07:30 Новости");
    EXPECT_FALSE(editor->RichMemo->textCursor().hasSelection());
}

TEST_F(EditorEditingTest, InsertsDeletesAndClearsRows) {
    ShowTable();
    SetCurrent(2, 4);
    editor->N10->trigger(); // below the current row, with its date; the cursor on the new row's time
    EXPECT_EQ(Body(),
              (std::vector<std::string>{"1|21.12.2015|07:30|Новости||Новости|Первый",
                                        "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый",
                                        "|21.12.2015|||||", "3|22.12.2015|09:15|Погода||Погода|Первый", "||||||"}));
    EXPECT_EQ(Current(), editor->Table().IndexOf(3, 2));
    SetCurrent(4, 1);
    editor->N10->trigger(); // below the last item
    EXPECT_EQ(Body()[4], "|22.12.2015|||||");
    EXPECT_EQ(Body().size(), 6u);

    SetCurrent(1, 3);
    editor->N11->trigger();
    EXPECT_EQ(Body().size(), 5u);
    EXPECT_EQ(Body()[0], "2|21.12.2015|08:00|Х/ф «Кин-дза-дза»| Х/ф | Кин-дза-дза |Первый");

    editor->N7->trigger(); // neither works in the text view
    editor->N10->trigger();
    editor->N11->trigger();
    EXPECT_EQ(Body().size(), 5u);
    editor->N12->trigger();

    for (int i = 0; i < 4; ++i) {
        SetCurrent(1, 3);
        editor->N11->trigger();
    }
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"}); // the last row is emptied, not removed
    editor->Table().SetCell(1, 3, B("Утро"));
    editor->N11->trigger();
    EXPECT_EQ(Body(), std::vector<std::string>{"||||||"});

    editor->close();
    ShowTable();
    editor->RichMemo->setPlainText("text");
    editor->SpeedButton10->click(); // everything empty, the row count kept, no question
    EXPECT_EQ(Body(), (std::vector<std::string>{"||||||", "||||||", "||||||", "||||||"}));
    EXPECT_EQ(MemoText(), "");
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(EditorEditingTest, BlankMarksWordWrapAndTheSpaceBar) {
    ShowText("a b\r\n\tc");
    editor->SysButton->click();
    EXPECT_EQ(MemoText(), "a·b¶\n¬c");
    editor->SysButton->click();
    EXPECT_EQ(MemoText(), "a b\n\tc");

    editor->SpeedButton8->click();
    EXPECT_EQ(editor->RichMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor->RichMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    editor->SpeedButton8->click();
    EXPECT_EQ(editor->RichMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor->RichMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    editor->RichMemo->moveCursor(QTextCursor::End);
    // The space bar types its space like every other key (the event comes from a keyboard of the test's own: the
    // application's default keyboard device outlives the test application and fails at exit).
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1, QInputDevice::DeviceType::Keyboard);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 0, 0, 0, QStringLiteral(" "), false, 1, &keyboard);
    QApplication::sendEvent(editor->RichMemo, &space);
    Type(editor->RichMemo, "d");
    EXPECT_EQ(MemoText(), "a b\n\tc d");

    editor->SysButton->click(); // a new show raises the button
    editor->close();
    ShowText("x");
    EXPECT_FALSE(editor->SysButton->isChecked());
}

TEST_F(EditorEditingTest, RowsMoveByDraggingTheirNumberCell) {
    ShowTable();
    QAbstractItemModelTester tester(&editor->Table(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto drag = [&](int fromRow, int toRow, int column = 0) {
        QWidget* viewport = editor->StringGrid1->viewport();
        const QRect from = editor->StringGrid1->visualRect(editor->Table().IndexOf(fromRow, column));
        const QRect to = editor->StringGrid1->visualRect(editor->Table().IndexOf(toRow, column));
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
        {"delete the row", [&] { editor->N11->trigger(); }, {r1, r3, empty}, false},
        {"delete the last item", // after its own edit; the one left behind stays in its row
         [&] {
             SetCurrent(3, 3);
             editor->Memo1->moveCursor(QTextCursor::End);
             Type(editor->Memo1, " 3");
             editor->N11->trigger();
         },
         {r1, edited, empty},
         false},
        {"insert a row", [&] { editor->N10->trigger(); }, {r1, edited, "|21.12.2015|||||", r3, empty}, true},
        {"drag the row up",
         [&] {
             QWidget* viewport = editor->StringGrid1->viewport();
             mouse.Send(viewport, QEvent::MouseButtonPress,
                        editor->StringGrid1->visualRect(editor->Table().IndexOf(2, 0)).center());
             mouse.Send(viewport, QEvent::MouseButtonRelease,
                        editor->StringGrid1->visualRect(editor->Table().IndexOf(1, 0)).center());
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
             editor->SGUndo = editor->Table().Table();
             editor->SGUndo.SetRowCount(3);
             editor->SpeedButton9->click();
         },
         {r1, r2},
         false},
        {"gather repeats", [&] { editor->BtnGroupDubl->click(); }, {r1, edited, r3, empty}, false},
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
        ASSERT_TRUE(editor->Memo1->isVisible());
        editor->Memo1->moveCursor(QTextCursor::End);
        Type(editor->Memo1, " 2");
        c.change();
        EXPECT_EQ(Body(), c.body);
        EXPECT_EQ(editor->Memo1->isVisible(), c.editorStays);
        const QModelIndex at = Current();
        if (editor->Memo1->isVisible()) { // over the current cell, with its text
            ASSERT_TRUE(at.isValid());
            EXPECT_EQ(editor->Memo1->pos(), editor->StringGrid1->visualRect(at).topLeft() + QPoint(2, 2));
            EXPECT_EQ(editor->Memo1->toPlainText(), at.data().toString());
        }

        // Typing now changes the current cell if its editor is open, and nothing else.
        std::vector<std::string> expected = Body();
        if (editor->Memo1->isVisible()) {
            QStringList cells = QString::fromStdString(expected[static_cast<std::size_t>(at.row())]).split('|');
            cells[at.column()] += "X";
            expected[static_cast<std::size_t>(at.row())] = cells.join('|').toStdString();
        }
        editor->Memo1->moveCursor(QTextCursor::End);
        Type(editor->Memo1, "X");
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
    Type(editor->Memo1, "Погода");
    esc(editor->Memo1); // cancels the cell's edit
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->Memo1->isVisible());
    SetCurrent(1, 3);
    EXPECT_EQ(Body(), body);
    SetCurrent(2, 3);
    EXPECT_EQ(editor->Memo1->toPlainText(), "Х/ф «Кин-дза-дза»");

    esc(editor->StringGrid1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Body(), body);

    editor->N7->trigger();
    Type(editor->RichMemo, "Утро ");
    const QString text = MemoText();
    esc(editor->RichMemo);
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
        editor->Memo1->selectAll();
        editor->N3->trigger();
        editor->SpeedButton2->click();
        ASSERT_FALSE(editor->UndoText.empty());
        ASSERT_GT(editor->SGUndo.RowCount(), 1);
        editor->close();

        ShowProgramme(c.next);
        const std::vector<std::string> body = Body();
        const QString text = MemoText();
        ui::Messages::ClearShown();
        editor->SpeedButton9->click();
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
    table.Cell(1, 3) = "\xD1\xF0\xE5\xE4\xE0 \xE4\xED\xFF"; // "Среда дня"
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
