// The list's mark of a newer version of a channel-day exported before, its hint, and the report "Что изменилось" on
// its row. A screenshot of the report is saved on request.
#include "app/main_window.h"
#include "gui_fixture.h"
#include "list/changes_window.h"
#include "list/program_list.h"
#include "platform/settings_store.h"
#include "store/script_runner.h"
#include "ui/text_codec.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// Первый exported (key 10), then a newer programme of it (key 20) with the news moved and a film added; Россия
// (key 30) never exported.
constexpr const char* kFill = R"(
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (10, '21.12.2015', 'Первый', 'R', 'TAB', 1, 'Выгружен в файл.');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (20, '21.12.2015', 'Первый', 'P', 'TAB', 1, 'Новая загрузка!');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) VALUES (30, '21.12.2015', 'Россия', 'R', 'TAB', 2, 'Новая загрузка!');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (10, '21.12.2015', '7.00', 'Новости', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (20, '21.12.2015', '7.30', 'Новости', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (20, '21.12.2015', '9.00', 'Х/ф «Ёлки»', '', '', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (30, '21.12.2015', '8.00', 'Вести', '', '', '');
)";

// Each test gets its own form, filled with the kFill rows. Rows are addressed by their DATEKEY,
// not by their position in the list.
class ChangesWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        platform::Settings::CreateKey();
        form = std::make_unique<TForm1>(ExeDir());
        // Both timers are stopped before the form is shown, so neither can fire while a test lets
        // the event loop run, as the wait before the screenshot does.
        form->Timer1->stop();
        form->FindNewTvTimer1->stop();
        form->show();
        // The literal is UTF-8 and the script is run in CP1251, hence the conversion. The rows go
        // in by SQL after the form is shown, so the click handler is called next to bring them
        // into the list.
        store::ScriptRunner(form->IBDatabase1(), form->IBTransaction1()).Run(ui::ToCp1251(QString::fromUtf8(kFill)));
        form->RadioGroup1Click();
    }
    void TearDown() override {
        // The form goes first: as a member of this class it would otherwise live on past the base
        // fixture's teardown.
        form.reset();
        GuiTest::TearDown();
    }
    // Scans the loaded rows for the key and gives -1 if the list does not hold it.
    int RowOf(std::int64_t key) const {
        for (int r = 0; r < form->IBDataSet1->RowCount(); ++r)
            if (form->IBDataSet1->Row(r).dateKey == key) return r;
        return -1;
    }
    // The row is looked up again at each call, so the index is also right after a refresh.
    QModelIndex Channel(std::int64_t key) const { return form->IBDataSet1->index(RowOf(key), list::kColChenel); }
    std::unique_ptr<TForm1> form;
};

TEST_F(ChangesWindowTest, TheNewerVersionIsMarkedAndItsRowShowsWhatChanged) {
    EXPECT_EQ(Channel(20).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(Channel(20).data(Qt::ToolTipRole).toString().contains("Что изменилось"));
    // Key 10 is the exported version itself, and key 30 has no exported version to differ from.
    for (std::int64_t unmarked : {10, 30}) {
        EXPECT_FALSE(Channel(unmarked).data(Qt::BackgroundRole).isValid()) << unmarked;
        EXPECT_FALSE(Channel(unmarked).data(Qt::ToolTipRole).isValid()) << unmarked;
    }

    form->DBGrid1->setCurrentIndex(Channel(20));
    form->Changes1->trigger();
    auto* report = form->findChild<TChangesForm*>("ChangesForm");
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->isVisible());
    // The letter in brackets is the VARIANT of the selected row, key 20; the exported key 10 has
    // R.
    EXPECT_EQ(report->windowTitle(), "Что изменилось: Первый (P)");
    // «Новости» is in both versions, so 7.00 against 7.30 counts as a moved time; the film is only
    // in key 20, so it counts as added.
    EXPECT_EQ(report->findChild<QPlainTextEdit*>("ChangesText")->toPlainText(),
              "Первый: изменения после выгрузки в файл\n"
              "21.12.2015  время изменено: Новости — было 7.00, стало 7.30\n"
              "21.12.2015  добавлено: 9.00 Х/ф «Ёлки»");
    if (const char* shots = std::getenv("ORLAMO_SCREENSHOTS")) {
        // Runs the event loop briefly so that the window can be painted before it is grabbed.
        QTest::qWait(50);
        report->grab().save(QString::fromLocal8Bit(shots) + "/change_report.png");
    }

    form->DBGrid1->setCurrentIndex(Channel(30)); // nothing changed there
    form->Changes1->trigger();
    // The pointer from the first report is used again, so the second trigger has to refill that
    // same window.
    EXPECT_EQ(report->findChild<QPlainTextEdit*>("ChangesText")->toPlainText(), "Изменений нет.");

    // Once the newer version is exported too, the mark goes at the next refresh of its row.
    store::Exec(form->IBTransaction1(), "update PROGRAM set STATUS = ? where DATEKEY = 20",
                {ui::ToCp1251("Выгружен в файл.")});
    // The update went straight to the database, so the list is told by key which row to read
    // again.
    form->RefreshProgrammeRows({20});
    EXPECT_FALSE(Channel(20).data(Qt::BackgroundRole).isValid());
}

} // namespace
