// Opening the editor from the main window: the two refusals, the "viewed" status, the modal single programme
// (button and double click alike), a "Пояс" value typed into the list stored before its programme opens, the
// modeless day gluing, and a programme asked for while the gluing is open.
#include "app/main_window.h"
#include "editor_test_fixture.h"
#include "list/program_list.h"
#include "platform/settings_store.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <map>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// Drives the real main window and the real editor together, over programmes the tests insert
// through the main window's own transaction. A test adds rows, calls RadioGroup1Click so that the
// list holds them, picks one with GoTo and then opens it. OpenAndClose handles the modal case and
// leaves what it saw in title and rows, so these describe the latest opening only. The main window
// receives the editor as a raw pointer and the fixture keeps ownership of both, which is why the
// editor is destroyed first.
class EditorOpeningTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        platform::Settings::CreateKey();
        form = std::make_unique<TForm1>(ExeDir());
        // With both timers stopped, no timeout of theirs can run in the event loop that the modal
        // editor keeps going.
        form->Timer1->stop();
        form->FindNewTvTimer1->stop();
        editor = std::make_unique<TChenelTab>();
        form->Attach(app::MainWindowPeers{editor.get()});
        form->show();
    }
    void TearDown() override {
        editor.reset();
        form.reset();
        GuiTest::TearDown();
    }

    // Stores a programme with exactly one broadcast item at 07:00, whose title is the channel
    // name. A loaded programme therefore has a known row count. The key also serves as NUM, and a
    // nullopt status is stored as NULL.
    void Add(std::int64_t key, const char* chenel, const char* variant, const char* types,
             std::optional<const char*> status) {
        store::Exec(form->IBTransaction1(),
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS, NUM) values (?, ?, ?, "
                    "?, ?, ?, ?)",
                    {key, store::Date{2015, 12, 21}, B(chenel), variant, types,
                     status ? store::Value(B(*status)) : store::Value(), static_cast<int>(key)});
        store::Exec(form->IBTransaction1(),
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, '07:00', ?, "
                    "'', '', '')",
                    {key, store::Date{2015, 12, 21}, B(chenel)});
    }
    // Searches by key, so a test need not know the list's sort order. A key that is not in the
    // list leaves the current row where it was.
    void GoTo(std::int64_t key) {
        for (int r = 0; r < form->IBDataSet1->RowCount(); ++r)
            if (form->IBDataSet1->Row(r).dateKey == key) form->DBGrid1->setCurrentIndex(form->IBDataSet1->index(r, 2));
    }
    // Reads the store and not the list, so it shows what was really saved. The programme must
    // exist, because the first row is taken without a check.
    std::string StatusOf(std::int64_t key) {
        const auto rows =
            store::Query(form->IBTransaction1(), "select STATUS from PROGRAM where DATEKEY = " + std::to_string(key));
        return rows[0][0].IsNull() ? "<null>" : ui::FromCp1251(rows[0][0].AsBytes()).toStdString();
    }
    // Opens the current programme by `open`; while the modal editor runs, notes what it shows and closes it.
    bool OpenAndClose(const std::function<void()>& open) {
        bool shown = false;
        // Queued before open() is called, because open() blocks while the modal editor is up, and
        // the zero timer fires inside that nested event loop. The lambda writes to a local by
        // reference, so it has to run before this method returns.
        QTimer::singleShot(0, editor.get(), [&] {
            shown = editor->isVisible() && editor->isModal();
            title = editor->windowTitle();
            rows = static_cast<int>(editor->Table().Table().RowCount());
            // Closing ends the modal loop, which lets open() return.
            editor->close();
        });
        open();
        return shown;
    }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TChenelTab> editor;
    QString title;
    int rows = 0;
};

} // namespace

// A refusal shows one message, keeps the editor hidden and leaves the stored status alone. Key 2
// already has a download status, so there it is the FIL type that decides.
TEST_F(EditorOpeningTest, RefusesProgrammesNotDownloadedOrAttached) {
    Add(1, "Первый", "R", "TAB", std::nullopt);
    Add(2, "Файл", "A", "FIL", "Новая загрузка!");
    Add(3, "Пустой", "R", "TAB", "");
    form->RadioGroup1Click();
    struct Case {
        std::int64_t key;
        QString text;
    } cases[] = {
        {1, "Программа еще не загружена с сервера."},
        {2, "Программа вложена файлом (сохраните на диск и откройте соответствующей программой)."},
        {3, "Программа еще не загружена с сервера."},
    };
    for (const Case& c : cases) {
        GoTo(c.key);
        // Emptied for each case, so the count of one below belongs to this click alone.
        ui::Messages::ClearShown();
        form->Button4->click();
        ASSERT_EQ(ui::Messages::Shown().size(), 1u) << c.key;
        EXPECT_EQ(ui::Messages::Shown()[0].text, c.text);
        EXPECT_EQ(ui::Messages::Shown()[0].caption, QStringLiteral("Просмотреть файл нельзя!"));
        EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::None);
        EXPECT_FALSE(editor->isVisible());
    }
    EXPECT_EQ(StatusOf(1), "<null>");
    EXPECT_EQ(StatusOf(2), "Новая загрузка!");
}

// Each case opens the programme in a different way and expects the same modal editor. Keys 1 and 2
// go from a download status to the viewed one, while key 3 keeps its exported status even though
// it was opened too.
TEST_F(EditorOpeningTest, OpensModallyAndMarksViewedUnlessExported) {
    Add(1, "Первый", "R", "TAB", "Новая загрузка!");
    Add(2, "Россия", "S", "TAB", "Повторно загружено!");
    Add(3, "НТВ", "A", "TAB", "Выгружен в файл.");
    form->RadioGroup1Click();
    enum class Way { Button, DoubleClick, EnterKey };
    struct Case {
        std::int64_t key;
        Way way;
        QString title;
        const char* status;
    } cases[] = {
        {1, Way::Button, "(R) Первый", "Просмотрен."},
        {2, Way::DoubleClick, "(S) Россия", "Просмотрен."},
        {3, Way::EnterKey, "(A) НТВ", "Выгружен в файл."},
    };
    for (const Case& c : cases) {
        GoTo(c.key);
        const bool shown = OpenAndClose([&] {
            switch (c.way) {
            case Way::Button:
                form->Button4->click();
                break;
            case Way::DoubleClick:
                // The signal is emitted directly, which avoids working out mouse coordinates for
                // the cell.
                emit form->DBGrid1->doubleClicked(form->DBGrid1->currentIndex());
                break;
            case Way::EnterKey:
                QTest::keyClick(form->DBGrid1, Qt::Key_Return);
                break;
            }
        });
        EXPECT_TRUE(shown) << c.key;
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(rows, 3); // the header, the one item and the empty row
        EXPECT_EQ(StatusOf(c.key), c.status);
        // The list shows the new status once the editor has closed.
        const list::ProgramRow& row = form->IBDataSet1->Row(form->RecNo() - 1);
        // RecNo counts from 1 and Row from 0, hence the subtraction above. Matching the key also
        // proves that the refresh left the same programme current.
        EXPECT_EQ(row.dateKey, c.key);
        EXPECT_EQ(ui::FromCp1251(row.status.value_or("")).toStdString(), c.status);
    }
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(EditorOpeningTest, EnterInTheTimeZoneCellStoresTheShiftBeforeTheProgrammeOpens) {
    Add(1, "Первый", "R", "TAB", "Новая загрузка!"); // one item at 07:00 Moscow time
    form->ShiftTime->setChecked(true);
    form->RadioGroup1Click();
    GoTo(1);
    const QModelIndex cell = form->IBDataSet1->index(form->RecNo() - 1, list::kColShiftTime);
    // Twice: the second opening shows what the store holds after the first; both must show the typed shift.
    struct Case {
        const char* typed;
        bool enter; // Enter in the cell, else the button pressed by its Alt letter while the cell is open
        int shift;
        const char* time; // as the editor shows the item
    } cases[] = {{"3", true, 3, "10.00"}, {"-2", true, -2, "5.00"}, {"1", false, 1, "8.00"}};
    for (const Case& c : cases) {
        form->DBGrid1->setCurrentIndex(cell);
        QTest::keyClick(form->DBGrid1, c.typed[0]); // the first key typed on the list opens the cell's editor
        auto* cellEditor = form->DBGrid1->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(cellEditor) << c.typed;
        QTest::keyClicks(cellEditor, QString::fromLatin1(c.typed + 1)); // the rest goes to the editor
        ASSERT_EQ(cellEditor->text(), QString::fromLatin1(c.typed));
        bool shown = false;
        QString time;
        std::optional<std::int64_t> stored;
        QTimer::singleShot(0, editor.get(), [&] {
            shown = editor->isVisible();
            time = ui::FromCp1251(editor->Table().Table().Cell(1, text::kColTime));
            const store::Value v =
                store::Query(form->IBTransaction1(), "select SHIFTTIME from PROGRAM where DATEKEY = 1").at(0)[0];
            if (!v.IsNull()) stored = v.AsInt();
            editor->close();
        });
        if (c.enter)
            QTest::keyClick(cellEditor, Qt::Key_Return);
        else
            form->Button4->click(); // a shortcut leaves the focus in the cell
        ASSERT_TRUE(shown) << c.typed;
        EXPECT_EQ(stored, c.shift) << "stored before the programme opened";
        EXPECT_EQ(time, QString::fromLatin1(c.time)) << c.typed;
        QCoreApplication::processEvents(); // what the closed cell editor left queued
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form->IBDataSet1->Row(form->RecNo() - 1).shiftTime, c.shift);
        EXPECT_FALSE(form->DBGrid1->viewport()->findChild<QLineEdit*>()) << "the cell's editor is closed";
    }
    EXPECT_TRUE(ShownTexts().empty());
}

// One editor window serves both modes, so a programme cannot be opened while the gluing occupies
// it. The request must leave the gluing mode and the programme's status unchanged.
TEST_F(EditorOpeningTest, GluingOpensModelesslyAndAProgrammeWaitsForIt) {
    Add(1, "Первый", "R", "TAB", "Новая загрузка!");
    form->RadioGroup1Click();
    form->N1->trigger();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isModal());
    EXPECT_TRUE(editor->GluingMode());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Склейка 21.12.2015"));
    EXPECT_EQ(editor->findChild<QListWidget*>("CheckListBox1")->count(), 1);

    GoTo(1);
    form->Button4->click(); // the open gluing comes to the front and says why
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text,
              QStringLiteral("Окно склейки по дням уже открыто. Закройте его, чтобы просмотреть программу."));
    EXPECT_EQ(ui::Messages::Shown()[0].caption, QStringLiteral("Просмотреть программу"));
    EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::Information);
    EXPECT_EQ(StatusOf(1), "Новая загрузка!");
    EXPECT_TRUE(editor->GluingMode());

    // The gluing has to be closed first; the same click that was refused above then opens the
    // programme modally.
    editor->close();
    const bool shown = OpenAndClose([&] { form->Button4->click(); });
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, QStringLiteral("(R) Первый"));

    // An empty list: the gluing still opens, with the title "Склейка " alone.
    store::Exec(form->IBTransaction1(), "delete from PROGRAM");
    // Rereads the list after the delete, so no row is left to supply a date for the title.
    form->RadioGroup1Click();
    form->N1->trigger();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Склейка "));
    EXPECT_EQ(editor->findChild<QListWidget*>("CheckListBox1")->count(), 0);
    editor->close();
}

// "Показать" marks every glued programme; each of their list rows shows it at once, not only the current row.
TEST_F(EditorOpeningTest, GluingShowsTheNewStatusOnEveryGluedRow) {
    Add(1, "Первый", "R", "TAB", "Новая загрузка!");
    Add(2, "Россия", "R", "TAB", "Новая загрузка!");
    Add(3, "НТВ", "R", "TAB", "Новая загрузка!");
    form->RadioGroup1Click();
    // The current row is the one programme that is not ticked, so refreshing just the current row
    // could not make this test pass.
    GoTo(3);
    form->N1->trigger();
    auto* channels = editor->findChild<QListWidget*>("CheckListBox1");
    ASSERT_EQ(channels->count(), 3);
    for (int i : {0, 1}) // Первый and Россия
        channels->item(i)->setCheckState(Qt::Checked);
    editor->findChild<QToolButton*>("SpeedButton3")->click();
    // Keyed by programme, so the comparison does not depend on list order. The text comes from the
    // list model's status column, which is what the grid displays.
    std::map<std::int64_t, QString> shown;
    for (int r = 0; r < form->IBDataSet1->RowCount(); ++r)
        shown[form->IBDataSet1->Row(r).dateKey] = form->IBDataSet1->index(r, list::kColStatus).data().toString();
    EXPECT_EQ(shown, (std::map<std::int64_t, QString>{
                         {1, "Просм. в склейке"}, {2, "Просм. в склейке"}, {3, "Новая загрузка!"}}));
    editor->close();
}
