// TAutoReplace on a real store, offscreen, messages answered by the hooks: the category flows (a new category,
// adding a row, dragging a row by its "№" cell, saving, deleting the last row and with it the category), the
// refusals, names with quotes and semicolons, and the grid model under QAbstractItemModelTester.
#include "gui_fixture.h"
#include "keyboard_support.h"
#include "rules/auto_replace_window.h"
#include "rules/core/category_store.h"
#include "rules/rule_models.h"
#include "store/database.h"
#include "store/schema.h"
#include "ui/text_codec.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

using Strings = std::vector<std::string>;

// Fixture for the window under test. A test seeds REPL with Add, opens the window with Open,
// drives it through its controls, then compares the grid (Shown), the category box (Items) and the
// table (Stored). Window and helpers use the same transaction, so Stored also sees rows that are
// not committed yet.
class AutoReplaceWindow : public GuiStoreTest {
protected:
    // The window holds pointers to db and the transaction, so it is destroyed before the base
    // class tears down.
    void TearDown() override {
        window.reset();
        DisposeStandInKeyboard();
        GuiStoreTest::TearDown();
    }
    // The replacement is derived from the text: Add("Beta", "b1", 1) stores "b1" with the
    // replacement "b1!". Rows must be in place before Open, which is when the window loads them.
    void Add(const std::string& name, const std::string& text, int num) {
        store::Exec(*tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)",
                    {store::Value(name), store::Value(text), store::Value(text + "!"), store::Value(num)});
    }
    // Builds a new window, replacing an earlier one. The model tester is attached before
    // SetContext, so the first load of the grid is checked too; in Fatal mode a broken model rule
    // aborts the run instead of failing one expectation.
    TAutoReplace& Open() {
        window.emplace();
        tester.emplace(&window->GridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->SetContext({&db, &*tx, "/opt/orlamo/Orlamo.exe", nullptr});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*window));
        return *window;
    }
    // Column `c` of the grid's data rows as shown.
    QStringList Shown(int c = 2) {
        // Column 0 is the row number, 1 the category, 2 the phrase to find (the default) and 3 its
        // replacement. Rows count from 0 here, without the header.
        QStringList out;
        const auto& m = window->GridModel();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, c).data().toString();
        return out;
    }
    QStringList Items() const {
        QStringList out;
        for (int i = 0; i < window->ComboBox1->count(); ++i)
            out << window->ComboBox1->itemText(i);
        return out;
    }
    // "TEXT@NUM" of a category as stored.
    Strings Stored(const std::string& name) {
        // Text is compared as the raw bytes of the store, without conversion to QString. A row
        // "a1" with NUM 1 comes out as "a1@1", and a missing number as "null" rather than as 0.
        Strings out;
        for (const store::Row& r :
             store::Query(*tx, "select TEXT, NUM from REPL where NAME = ? order by NUM", {store::Value(name)}))
            out.push_back(r[0].AsBytes() + "@" + (r[1].IsNull() ? "null" : std::to_string(r[1].AsInt())));
        return out;
    }
    // Opens the cell's editor and sends it the text. The old content is selected when the editor
    // opens, so typing replaces it. No Enter follows: the editor is still open afterwards, and the
    // next action has to bring its text into the model.
    void Type(int row, int column, const QString& text) {
        QTableView* grid = window->StringGrid1;
        grid->setCurrentIndex(window->GridModel().index(row, column));
        grid->edit(grid->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(grid->viewport()->focusWidget());
        // A failed ASSERT leaves this helper, not the calling test.
        ASSERT_NE(editor, nullptr);
        for (const QChar ch : text) { // key by key, Cyrillic included
            // QLineEdit inserts the event's text, so the key code does not matter and letters of
            // any layout can be sent.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
        }
    }
    // Drags between the centres of two cells in column 0, the handle column. Both points are
    // measured before the press, while the rows are still in their old places, and are in viewport
    // coordinates, which is where the events go.
    void Drag(int from, int to) {
        QTableView* grid = window->StringGrid1;
        const QPoint a = grid->visualRect(window->GridModel().index(from, 0)).center();
        const QPoint b = grid->visualRect(window->GridModel().index(to, 0)).center();
        mouse.Send(grid->viewport(), QEvent::MouseButtonPress, a);
        mouse.Send(grid->viewport(), QEvent::MouseMove, b);
        mouse.Send(grid->viewport(), QEvent::MouseButtonRelease, b);
    }

    std::optional<TAutoReplace> window;
    TestMouse mouse;
    std::optional<QAbstractItemModelTester> tester;
};

} // namespace

// The ampersand marks the Alt letter: С, Н, Д, У and З, all different.
TEST_F(AutoReplaceWindow, EveryButtonHasItsOwnMnemonic) {
    ExpectMnemonics(&Open(), {{"SaveButton", "&Сохранить"},
                              {"SpeedButton1", "&Нов. кат."},
                              {"BitBtn3", "&Доб. строку"},
                              {"BitBtn2", "&Удалить"},
                              {"BitBtn1", "&Закрыть"}});
}

// Tab walks the window as it reads: the tool row left to right, then the pairs; no key is taken twice.
TEST_F(AutoReplaceWindow, TabWalksTheWindowAsItReadsAndNoKeyClashes) {
    TAutoReplace& w = Open();
    EXPECT_EQ(ShortcutFaults(&w), QStringList{});
    // Keyboard focus moves only within an active window, so the walk has to wait for activation.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Fixes the start of the walk; the expected list begins with this button.
    w.SaveButton->setFocus();
    EXPECT_EQ(TabWalk(&w, [&] { TabIn(&w); }),
              (QStringList{"SaveButton", "ComboBox1", "SpeedButton1", "BitBtn3", "BitBtn2", "BitBtn1", "StringGrid1"}));
}

TEST_F(AutoReplaceWindow, ControlsCaptionsAndLegend) {
    TAutoReplace& w = Open();
    EXPECT_EQ(w.windowTitle(), "Редактор автозамены .");
    EXPECT_EQ(WithoutMnemonic(w.SaveButton->text()), "Сохранить");
    EXPECT_EQ(w.SaveButton->toolTip(), "Обновить");
    EXPECT_EQ(WithoutMnemonic(w.SpeedButton1->text()), "Нов. кат.");
    EXPECT_EQ(w.SpeedButton1->toolTip(), "Добавить новую категорию.");
    EXPECT_EQ(WithoutMnemonic(w.BitBtn3->text()), "Доб. строку");
    EXPECT_EQ(WithoutMnemonic(w.BitBtn2->text()), "Удалить");
    EXPECT_EQ(WithoutMnemonic(w.BitBtn1->text()), "Закрыть");
    EXPECT_EQ(w.Label1->text(), "Категория");
    EXPECT_TRUE(w.Label1->font().bold());
    EXPECT_EQ(w.Label2->text(), "^* - любой символ;    ^S - любая заглавная Русская буква;    ^s - любая строчная "
                                "Русская буква;    ^# - любая цифра");
    EXPECT_EQ(w.Label3->text(),
              "^p - перевод строки;    ^t - знак табуляции;    ^~ - любое кол-во символов до конца строки");
    EXPECT_EQ(w.Label4->text(), "Del - удалить всю строку;    No - оставить как есть");
    QStringList headers;
    for (int c = 0; c < 4; ++c) {
        headers << w.GridModel().headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(w.StringGrid1->columnWidth(c), (std::array{43, 146, 304, 242})[c]);
    }
    EXPECT_EQ(headers, (QStringList{"№", "Категория", "Найти", "Заменить"}));
    EXPECT_EQ(w.StringGrid1->verticalHeader()->defaultSectionSize(), 17);
    // An empty table: no categories, one empty data row.
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(w.ComboBox1->currentText(), "");
    EXPECT_EQ(Shown(), QStringList{""});
}

TEST_F(AutoReplaceWindow, NewCategoryAddRowDragSaveAndDeleteTheLastRow) {
    // Beta is inserted first, so the order Alpha, Beta expected below cannot come from the order
    // of insertion.
    Add("Beta", "b1", 1);
    Add("Alpha", "a1", 1);
    Add("Alpha", "a2", 2);
    Add("Alpha", "a3", 3);
    TAutoReplace& w = Open();
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(Shown(), (QStringList{"a1", "a2", "a3"}));
    EXPECT_EQ(Shown(0), (QStringList{"1", "2", "3"}));

    w.ComboBox1->setEditText("Beta"); // choosing a smaller category shrinks the grid
    EXPECT_EQ(Shown(), QStringList{"b1"});
    w.ComboBox1->setEditText("Alpha");

    // Refusals of "Нов. кат.": the category on screen, an empty name.
    for (const QString& name : {QStringLiteral("Alpha"), QString()}) {
        w.ComboBox1->setEditText(name);
        w.SpeedButton1->click();
    }
    // One message for each refused click, with the same wording for both reasons.
    ASSERT_EQ(ui::Messages::Shown().size(), 2u);
    for (const auto& m : ui::Messages::Shown()) {
        EXPECT_EQ(m.caption, "Ошибка создания новой категории!");
        EXPECT_EQ(m.text, "Сначала введите название создаваемой категории и потом нажмите клавишу [Нов. кат.]");
        EXPECT_EQ(m.icon, ui::Icon::None);
    }
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Beta"}));

    // A new name keeps Alpha's rows on screen until "Нов. кат." creates the category.
    w.ComboBox1->setEditText("Gamma");
    EXPECT_EQ(Shown(), (QStringList{"a1", "a2", "a3"}));
    w.SpeedButton1->click();
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(w.ComboBox1->currentText(), "Gamma");
    EXPECT_EQ(Shown(), QStringList{"Введите фразу для поиска"});
    EXPECT_EQ(Shown(3), QStringList{"Введите чем заменить найденную фразу"});
    // The new category is in the store at once, as one placeholder row. Rows added later stay in
    // the grid until they are saved.
    EXPECT_EQ(Stored("Gamma").size(), 1u);

    // Two rows added under the placeholder, typed into the way the user does.
    w.BitBtn3->click();
    // The cursor lands in the new row's "Найти" cell, ready for the phrase.
    EXPECT_EQ(w.StringGrid1->currentIndex().row(), 1);
    EXPECT_EQ(w.StringGrid1->currentIndex().column(), 2);
    EXPECT_EQ(Shown(1), (QStringList{"Gamma", "Gamma"}));
    // An added row gets its category at once but no number; numbers are given by the save.
    EXPECT_EQ(Shown(0), (QStringList{"1", ""}));
    Type(1, 2, "g2");
    w.BitBtn3->click();
    Type(2, 2, "g3");
    Type(2, 3, "r3");
    w.BitBtn3->click(); // left with an empty "Найти": not stored
    EXPECT_EQ(Shown(), (QStringList{"Введите фразу для поиска", "g2", "g3", ""}));

    Drag(2, 0); // row 3 above row 1
    EXPECT_EQ(Shown(), (QStringList{"g3", "Введите фразу для поиска", "g2", ""}));

    ui::Messages::ClearShown();
    // The answer is set before the click because the question is answered inside it. Clearing the
    // messages first lets the count below cover just the two saves.
    ui::Messages::SetNextAnswer(ui::Answer::No);
    w.SaveButton->click();
    EXPECT_EQ(Stored("Gamma").size(), 1u); // declined: nothing stored
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    w.SaveButton->click();
    ASSERT_EQ(ui::Messages::Shown().size(), 2u);
    EXPECT_EQ(ui::Messages::Shown()[1].caption, "Продолжить действие ?");
    EXPECT_EQ(ui::Messages::Shown()[1].text, "Сохранить внесенные Вами изменения.");
    EXPECT_EQ(ui::Messages::Shown()[1].icon, ui::Icon::Question);
    // NUM follows the order on the grid, not the order of entry: g3, dragged to the top, gets 1.
    // The row with the empty phrase is skipped and leaves no gap.
    EXPECT_EQ(Stored("Gamma"), (Strings{"g3@1", std::string(rules::kPlaceholderFind) + "@2", "g2@3"}));
    // After the save the grid matches the store: the empty row is gone and the numbers are filled
    // in.
    EXPECT_EQ(Shown(), (QStringList{"g3", "Введите фразу для поиска", "g2"}));
    EXPECT_EQ(Shown(0), (QStringList{"1", "2", "3"}));
    // "r3" was typed beside g3 in the third row. Finding it in the first shows that the drag moved
    // the whole row, not just the phrase.
    EXPECT_EQ(Shown(3).at(0), "r3");

    // "Удалить" takes rows off the grid only, until the last one: that deletes the category at once.
    w.StringGrid1->setCurrentIndex(w.GridModel().index(1, 2));
    w.BitBtn2->click(); // the rows below move up under the cursor
    EXPECT_EQ(Shown(), (QStringList{"g3", "g2"}));
    // The cursor stayed on the second row, where g2 has moved up, so the same click now removes
    // g2.
    w.BitBtn2->click();
    EXPECT_EQ(Shown(), QStringList{"g3"});
    // Two rows are gone from the grid, yet all three are still stored.
    EXPECT_EQ(Stored("Gamma").size(), 3u);
    ui::Messages::ClearShown();
    w.BitBtn2->click();
    EXPECT_TRUE(ui::Messages::Shown().empty()); // no question
    EXPECT_TRUE(Stored("Gamma").empty());
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Beta"}));
    // With its category gone, the window falls back to the first one left and loads its rows.
    EXPECT_EQ(w.ComboBox1->currentText(), "Alpha");
    EXPECT_EQ(Shown(), (QStringList{"a1", "a2", "a3"}));
    EXPECT_EQ(Stored("Alpha"), (Strings{"a1@1", "a2@2", "a3@3"}));
}

TEST_F(AutoReplaceWindow, SaveIsRefusedWhenTheFirstRowBelongsToAnotherCategory) {
    Add("Alpha", "a1", 1);
    Add("Alpha", "a2", 2);
    TAutoReplace& w = Open();
    // Changes the category cell of the first row while the box still says Alpha.
    w.GridModel().setData(w.GridModel().index(0, 1), "Other");
    w.SaveButton->click();
    // ShownTexts joins caption and text with "|". Comparing the whole list also proves that the
    // refusal came before any question about saving.
    ASSERT_EQ(ShownTexts(), std::vector<QString>{"Ошибка сохранения!|Название категории в таблице и выпадающем "
                                                 "списке должны совпадать!"});
    EXPECT_EQ(Stored("Alpha"), (Strings{"a1@1", "a2@2"}));
}

TEST_F(AutoReplaceWindow, NamesWithQuotesAndSemicolonsStayWhatWasTyped) {
    Add("Alpha", "a1", 1);
    TAutoReplace& w = Open();
    // Pasted into the text of a statement, this name would end the string literal and turn the
    // rest into a comment. It must reach the store as a plain value.
    const QString name = "O'Brien; --";
    w.ComboBox1->setEditText(name);
    w.SpeedButton1->click();
    EXPECT_EQ(Items(), (QStringList{"Alpha", name}));
    Type(0, 2, "x';y");
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    w.SaveButton->click();
    EXPECT_EQ(Stored("O'Brien; --"), Strings{"x';y@1"});
    EXPECT_EQ(Stored("Alpha"), Strings{"a1@1"});
    w.ComboBox1->setEditText("Alpha");
    w.ComboBox1->setEditText(name); // found again by its name
    EXPECT_EQ(Shown(), QStringList{"x';y"});
    // The grid has a single row, so this click deletes the whole category. Alpha must survive it.
    w.BitBtn2->click();
    EXPECT_TRUE(Stored("O'Brien; --").empty());
    EXPECT_EQ(Stored("Alpha"), Strings{"a1@1"});
}

TEST_F(AutoReplaceWindow, ACategoryChangedAtAnotherDeskIsNotOverwrittenAndIsShownAsStored) {
    // The other desk: an attachment and a long transaction of its own on the same store.
    store::Database otherDb = store::OpenOrCreateStore(db.Location(), store::kDefaultStorePassword);
    store::Transaction otherTx(otherDb);
    otherTx.Start();
    // Performs the other desk's write. The pointer picks the operation: null deletes the category,
    // an empty list creates it, a filled list replaces its rows. The category is read first
    // because the write calls take that read as an argument.
    const auto theyWrite = [&](const char* category, const std::vector<rules::NumberedPair>* pairs) {
        const rules::CategoryRead read = rules::ReadForEditing(otherTx, category);
        if (!pairs)
            rules::DeleteCategory(otherDb, otherTx, read);
        else if (pairs->empty())
            rules::CreateCategory(otherDb, otherTx, read);
        else
            rules::SaveCategory(otherDb, otherTx, read, *pairs);
    };
    const std::vector<rules::NumberedPair> theirs = {{1, {"Alpha", "theirs", ""}}};
    // Left empty on purpose: its address selects the create branch of theyWrite.
    const std::vector<rules::NumberedPair> create;
    const QString kTail = QStringLiteral(" на другом рабочем месте. Ничего не записано; показано то, что сохранено "
                                         "сейчас. Внесите изменения ещё раз.");
    // One conflict per entry: what the other desk does, which button is pressed here, and what the
    // window must tell and show afterwards.
    const struct {
        const char* what;
        const char* name;                             // typed into the box before the other desk writes
        const std::vector<rules::NumberedPair>* they; // saved, created (empty) or deleted (null)
        QPushButton* TAutoReplace::*button;           // null: "Сохранить"
        QString message;
        QStringList items; // afterwards
        QString current;
        QStringList shown;
    } cases[] = {
        {"saved elsewhere, saved here",
         "Alpha",
         &theirs,
         nullptr,
         "Категория «Alpha» была изменена" + kTail,
         {"Alpha", "Beta"},
         "Alpha",
         {"theirs"}},
        {"deleted elsewhere, saved here",
         "Alpha",
         nullptr,
         nullptr,
         "Категория «Alpha» была удалена на другом рабочем месте. Ничего не записано; показаны категории, "
         "сохранённые сейчас.",
         {"Beta"},
         "Beta",
         {"b1"}},
        {"saved elsewhere, its last row deleted here",
         "Alpha",
         &theirs,
         &TAutoReplace::BitBtn2,
         "Категория «Alpha» была изменена" + kTail,
         {"Alpha", "Beta"},
         "Alpha",
         {"theirs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its own rows behind, so each case starts again from one row in
        // Alpha and one in Beta.
        store::Exec(*tx, "delete from REPL");
        Add("Alpha", "a1", 1);
        Add("Beta", "b1", 1);
        tx->Commit(); // this desk holds nothing of REPL against the other desk's writes
        // The window, Add and Stored all work through this transaction, so it must be running
        // again before Open.
        tx->Start();
        // Open destroys the old window first, so the tester is dropped before the model it
        // watches.
        tester.reset();
        TAutoReplace& w = Open();
        w.ComboBox1->setEditText(c.name);
        // The order makes the conflict: the window has already read the category, so what it holds
        // is now out of date.
        theyWrite(c.name, c.they);

        // "mine" must appear neither in the grid nor in the store afterwards. In the third case
        // this is Alpha's last row, so "Удалить" there goes on to delete the category.
        Type(0, 2, "mine");
        ui::Messages::ClearShown();
        ui::Messages::SetNextAnswer(ui::Answer::Yes);
        if (c.button)
            (w.*c.button)->click();
        else
            w.SaveButton->click();
        ASSERT_FALSE(ui::Messages::Shown().empty());
        // Saving asks its question first and deleting the last row asks none, so the warning is
        // the last message in either case.
        const ui::ShownMessage& told = ui::Messages::Shown().back();
        EXPECT_EQ(told.text, c.message);
        EXPECT_EQ(told.caption, "Данные изменены на другом рабочем месте");
        EXPECT_EQ(told.icon, ui::Icon::Warning);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(w.ComboBox1->currentText(), c.current);
        EXPECT_EQ(Shown(), c.shown);
        // If the other desk saved, its single row stands; if it deleted Alpha, nothing may bring
        // the category back.
        EXPECT_EQ(Stored("Alpha"), c.they == &theirs ? Strings{"theirs@1"} : Strings{});
    }

    // A new category whose name the other desk has meanwhile given one of its own.
    tester.reset();
    // The last case left "theirs" in Alpha and "b1" in Beta, which is why both are in the list
    // expected below.
    TAutoReplace& w = Open();
    w.ComboBox1->setEditText("Gamma");
    // Gamma was typed while it did not exist and is created before the click here, so the window's
    // view of it as a free name is out of date.
    theyWrite("Gamma", &create);
    ui::Messages::ClearShown();
    w.SpeedButton1->click();
    // A single message: creating a category asks nothing beforehand.
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, "Категория «Gamma» была создана" + kTail);
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(w.ComboBox1->currentText(), "Gamma");
    EXPECT_EQ(Shown(), QStringList{"Введите фразу для поиска"});
    EXPECT_EQ(Stored("Gamma").size(), 1u); // one placeholder, the other desk's
}

TEST_F(AutoReplaceWindow, NothingIsLoadedUnderTheUpdateFileName) {
    Add("Alpha", "a1", 1);
    // Open is not used because it passes the usual program path. Here just the file name differs,
    // and the stored Alpha must not appear in the box.
    window.emplace();
    window->SetContext({&db, &*tx, "/opt/orlamo/new.exe", nullptr});
    window->show();
    EXPECT_EQ(window->ComboBox1->count(), 0);
}

TEST_F(AutoReplaceWindow, Screenshot) {
    // The store holds text as CP1251 bytes while the literals here are UTF-8, so Cyrillic has to
    // be converted before it is stored.
    const auto cp = [](const char* utf8) { return ui::ToCp1251(QString::fromUtf8(utf8)); };
    Add(cp("SOKR"), cp("^~Х/ф"), 1);
    Add(cp("SOKR"), cp("«"), 2);
    Add(cp("Новости"), cp("Новости"), 1);
    Add(cp("Новости"), cp("^#^#.^#^# Время"), 2);
    // Add gave this row the replacement "«!". The update turns it into the "Del" command, so the
    // picture shows one.
    store::Exec(*tx, "update REPL set REPL = 'Del' where NUM = 2 and NAME = 'SOKR'");
    TAutoReplace& w = Open();
    // Puts an unsaved row, still without a number, into the picture.
    w.BitBtn3->click();
    EXPECT_TRUE(SaveShot(&w, "rules_auto_replace"));
}
