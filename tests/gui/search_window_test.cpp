// The search window of TForm1 (Ctrl+F): its range from the list's date, the hits as date, channel, time and title,
// a page's channels alone, and a hit opened: the list switched to the hit's date (every variant when the filter
// hid it) and the programme opened in the editor at the hit's row. A screenshot of the window is saved on request.
#include "app/main_window.h"
#include "editor/editor_grid.h"
#include "editor/editor_window.h"
#include "gui_fixture.h"
#include "list/core/pages.h"
#include "list/program_list.h"
#include "list/search_window.h"
#include "platform/settings_store.h"
#include "store/script_runner.h"
#include "ui/editor_table_model.h"
#include "ui/text_codec.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// 21.12.2015: Первый (key 20, R) and Россия (key 21, S) with items on the 21st and 23rd; 28.12.2015: Первый (30).
constexpr const char* kFill = R"(
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (20, '21.12.2015', 'Первый', 'R', 'TAB', 1, 'x');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (21, '21.12.2015', 'Россия', 'S', 'TAB', 2, 'x');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (30, '28.12.2015', 'Первый', 'R', 'TAB', 1, 'x');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (20, '21.12.2015', '7.00', 'Новости', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (20, '23.12.2015', '9.00', 'Х/ф «Ёлки»', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (21, '21.12.2015', '8.00', 'ЕЛКИ. Фильм', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (30, '28.12.2015', '10.00', 'Ёлки 2', '', '', '');
)";

// Runs a real main window against a store filled from kFill. The editor is attached as a plain
// pointer and stays owned by the fixture. The search window is a child of the main window, so it
// goes when the form goes.
class SearchWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        platform::Settings::CreateKey();
        form = std::make_unique<TForm1>(ExeDir());
        // The tests run the event loop while they wait for windows, and a timer left running could
        // fire in the middle of a check.
        form->Timer1->stop();
        form->FindNewTvTimer1->stop();
        editor = std::make_unique<TChenelTab>();
        app::MainWindowPeers peers;
        peers.chenelTab = editor.get();
        form->Attach(peers);
        form->show();
        // The script goes in after the window is shown, as Windows-1251 bytes like the rest of the
        // store's text. The click handler is then called so that the list reads the new rows.
        store::ScriptRunner(form->IBDatabase1(), form->IBTransaction1()).Run(ui::ToCp1251(QString::fromUtf8(kFill)));
        form->RadioGroup1Click();
    }
    void TearDown() override {
        editor.reset();
        form.reset();
        GuiTest::TearDown();
    }
    // findChild gives null when no such child exists, and Find calls through this result
    // unchecked, so a test must open the search before it uses Find or Rows.
    TSearchForm* Search() const { return form->findChild<TSearchForm*>("SearchForm"); }
    template <class T> T* Find(const char* name) const { return Search()->findChild<T*>(name); }
    // Joins each table row with '|', as in "21.12.2015|Россия|8.00|ЕЛКИ. Фильм", so one comparison
    // covers cells, row order and row count. Every cell must have an item, since item() gives null
    // for an unset one.
    QStringList Rows() const {
        QStringList out;
        auto* table = Find<QTableWidget>("SearchResults");
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            out << cells.join('|');
        }
        return out;
    }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TChenelTab> editor;
};

TEST_F(SearchWindowTest, CtrlFSearchesAWeekFromTheListsDateAndAPage) {
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("21.12.2015"));
    form->RadioGroup1Click();
    form->activateWindow();
    // Qt delivers a shortcut only in the active window, so the key press has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Search());
    EXPECT_TRUE(Search()->isVisible());
    EXPECT_EQ(Search()->windowTitle(), "Поиск");
    EXPECT_EQ(Find<QDateEdit>("SearchFrom")->date(), QDate(2015, 12, 21));
    // Seven days with both ends counted: 21 + 6 = 27, which leaves the item of 28.12 outside.
    EXPECT_EQ(Find<QDateEdit>("SearchTo")->date(), QDate(2015, 12, 27));

    Find<QLineEdit>("SearchText")->setText("ёлки");
    Find<QPushButton>("SearchStart")->click();
    // Lower-case "ёлки" finds both "ЕЛКИ" and "Ёлки", so neither case nor ё against е matters. The
    // date shown is the item's own: the film of the 23rd belongs to programme 20, dated the 21st.
    EXPECT_EQ(Rows(), (QStringList{"21.12.2015|Россия|8.00|ЕЛКИ. Фильм", "23.12.2015|Первый|9.00|Х/ф «Ёлки»"}));
    EXPECT_EQ(Find<QLabel>("SearchCount")->text(), "Найдено: 2");
    if (const char* shots = std::getenv("ORLAMO_SCREENSHOTS")) {
        QTest::qWait(50);
        Search()->grab().save(QString::fromLocal8Bit(shots) + "/search_window.png");
    }

    Find<QDateEdit>("SearchTo")->setDate(QDate(2015, 12, 31)); // a wider range
    Find<QPushButton>("SearchStart")->click();
    EXPECT_EQ(Rows().size(), 3);

    list::SavePage(form->IBTransaction1(), {ui::ToCp1251("Первая"), {ui::ToCp1251("Первый")}});
    form->activateWindow(); // back in the list, Ctrl+F again: the pages are read anew
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    auto* page = Find<QComboBox>("SearchPage");
    ASSERT_EQ(page->count(), 2);
    page->setCurrentIndex(1);
    // The end date is set again so that the result does not depend on what Ctrl+F did to the
    // range. The text is not, and the hits show that "ёлки" is still searched for.
    Find<QDateEdit>("SearchTo")->setDate(QDate(2015, 12, 31));
    Find<QPushButton>("SearchStart")->click();
    EXPECT_EQ(Rows(), (QStringList{"23.12.2015|Первый|9.00|Х/ф «Ёлки»", "28.12.2015|Первый|10.00|Ёлки 2"}));
}

TEST_F(SearchWindowTest, AHitOpensItsProgrammeAtItsRow) {
    // The list shows another date, with a filter that hides the hit's programme.
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("28.12.2015"));
    form->RadioGroup1Items->button(3)->click(); // "Анонсы"
    form->Search1Click();
    Find<QDateEdit>("SearchFrom")->setDate(QDate(2015, 12, 21));
    Find<QLineEdit>("SearchText")->setText("Х/Ф");
    Find<QPushButton>("SearchStart")->click();
    ASSERT_EQ(Rows(), QStringList{"23.12.2015|Первый|9.00|Х/ф «Ёлки»"});

    // Stays -1 if the editor's callback never runs, which fails the row check below.
    int shownRow = -1;
    QString shownTitle;
    // Queued before the key press because the editor runs its own event loop inside keyClick. The
    // callback fires there, reads the grid and closes the editor, which lets keyClick return;
    // without close() the test would hang.
    QTimer::singleShot(0, [&] {
        auto* grid = editor->findChild<EditorGrid*>("StringGrid1");
        shownRow = grid->currentIndex().row();
        shownTitle = ui::FromCp1251(editor->Table().Table().Cell(shownRow, text::kColFullTitle));
        editor->close();
    });
    QTest::keyClick(Find<QTableWidget>("SearchResults"), Qt::Key_Return);
    EXPECT_EQ(shownRow, 2); // the programme's second item
    EXPECT_EQ(shownTitle, "Х/ф «Ёлки»");
    // The list goes to the programme's date, not to the item's 23.12.2015.
    EXPECT_EQ(form->ComboBox1->currentText(), "21.12.2015");
    EXPECT_EQ(form->RadioGroup1Items->checkedId(), 0);
    // RecNo counts from 1 and Row from 0. Key 20 shows that the hit's programme became the current
    // record.
    EXPECT_EQ(form->IBDataSet1->Row(form->RecNo() - 1).dateKey, 20);
}

} // namespace
