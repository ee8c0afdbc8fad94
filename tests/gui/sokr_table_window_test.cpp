// TSokrTable on a real store, offscreen, messages answered by the hooks: the search, insert after a rule with
// renumbering, the row stored when the cursor leaves it (and refused without FIND_TYPE), the move chosen by double
// clicks with its refusals, restore from orlamo-service on loopback (Yes, No, unreachable), quotes and semicolons,
// and the rule model under QAbstractItemModelTester.
#include "gui_fixture.h"
#include "keyboard_support.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "rules/core/rule_list.h"
#include "rules/rule_models.h"
#include "rules/sokr_table_window.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/loopback_server.h"
#include "support/service_process.h"
#include "ui/text_codec.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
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

// Drives TSokrTable through its own widgets and compares what the grid model shows, what SOKR
// holds and which messages were recorded. A test seeds SOKR through the fixture's transaction,
// then calls Open, which hands the window that same transaction, so Stored sees the window's
// writes whether or not they are committed. Seeding comes before Open because the tests expect the
// rules to be listed as soon as the window is up. Edits go through Type and LeaveRowFor, since a
// changed row is written only when the cursor leaves it or the window closes.
class SokrTableWindow : public GuiStoreTest {
protected:
    void SetUp() override {
        GuiStoreTest::SetUp();
        http.Prog = "20";
        http.Login = net::CredentialString(1234, "tvdemo"); // the service's demo account
        http.ConnectTimeoutMs = 5000;
        http.ReceiveTimeoutMs = 20000;
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, because Open gave it pointers to
        // db, the transaction and http.
        window.reset();
        DisposeStandInKeyboard();
        GuiStoreTest::TearDown();
    }
    // Rule i gets the find text "ri", the type "ti" and the number i. Text and number start out
    // equal, so a later "r3=8" shows at once which rule was renumbered.
    void Seed(int n) {
        for (int i = 1; i <= n; ++i)
            store::Exec(
                *tx, "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR) values (?, ?, ?)",
                {store::Value("r" + std::to_string(i)), store::Value("t" + std::to_string(i)), store::Value(i)});
    }
    TSokrTable& Open() {
        window.emplace();
        // The tester is attached before SetContext, so the first load of the rules is checked too.
        // In Fatal mode a broken model rule ends the run instead of logging a line.
        tester.emplace(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->SetContext({&db, &*tx, &http, "/opt/orlamo/Orlamo.exe", nullptr});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*window));
        return *window;
    }
    // Reads the display text of one column from top to bottom. The default, column 1, is the find
    // text; column 0 gives the numbers.
    QStringList Shown(int column = 1) {
        QStringList out;
        for (int r = 0; r < window->Model().rowCount(); ++r)
            out << window->Model().index(r, column).data().toString();
        return out;
    }
    // Returns the first field of each row and writes a null as "<null>", so that it can be told
    // from an empty string.
    Strings Column(const std::string& sql) {
        Strings out;
        for (const store::Row& r : store::Query(*tx, sql))
            out.push_back(r[0].IsNull() ? "<null>" : r[0].AsBytes());
        return out;
    }
    // Gives each rule as "find=number" in number order. FIND_TYPE as the second sort key keeps the
    // result stable should two rules carry the same number.
    Strings Stored() {
        Strings out;
        for (const store::Row& r : store::Query(*tx, "select FIND_TYPE, PRIOR from SOKR order by PRIOR, FIND_TYPE"))
            out.push_back(r[0].AsBytes() + "=" + std::to_string(r[1].AsInt()));
        return out;
    }
    // Finds a rule by its shown number, because rows and numbers drift apart after an insert or a
    // move. Returns -1 when the number is not listed.
    int RowOfNumber(int prior) {
        for (int r = 0; r < window->Model().rowCount(); ++r)
            if (window->Model().index(r, 0).data().toString() == QString::number(prior)) return r;
        return -1;
    }
    // A double click on the grid as the window system delivers it: press, release, double click, release.
    void DoubleClick(int row) {
        // Item views take their mouse events on the viewport, and visualRect answers in viewport
        // coordinates, so the events must be sent there and not to the grid itself.
        QWidget* viewport = window->DBGrid1->viewport();
        const QPointF p = window->DBGrid1->visualRect(window->Model().index(row, 1)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            mouse.Send(viewport, type, p);
    }
    // Types into a cell through its real editor. The tests count on the typed text replacing the
    // old value, as "t2" becomes "edited". No Enter or Tab is sent, so finishing the edit is left
    // to what the test does next: moving the cursor or closing the window.
    void Type(int row, int column, const QString& text) {
        QTableView* grid = window->DBGrid1;
        grid->setCurrentIndex(window->Model().index(row, column));
        grid->edit(grid->currentIndex());
        // The viewport's focusWidget finds the editor just opened even when the window is not the
        // active one.
        auto* editor = qobject_cast<QLineEdit*>(grid->viewport()->focusWidget());
        // In a helper this assertion leaves only the helper; the test that called it goes on,
        // already marked as failed.
        ASSERT_NE(editor, nullptr);
        for (const QChar ch : text) { // key by key, Cyrillic included
            // The line edit inserts the event's text, so the key code does not matter and letters
            // need no keyboard layout.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
        }
    }
    // Moves the grid's cursor to another row the way a click does, and lets the queued store run.
    void LeaveRowFor(int row) {
        window->DBGrid1->setCurrentIndex(window->Model().index(row, 1));
        // The store is queued by the cursor change and not run inside it; without this call the
        // checks that follow would see the row still unsaved.
        QCoreApplication::processEvents();
    }

    // Declared before http, which is constructed with a reference to it and must be destroyed
    // first.
    NullUi httpUi;
    net::TConnectHTTP http{httpUi};
    std::optional<TSokrTable> window;
    TestMouse mouse;
    std::optional<QAbstractItemModelTester> tester;
};

} // namespace

// The letter after each "&" must differ within the window: here р, В, п, У, О and с.
TEST_F(SokrTableWindow, EveryButtonHasItsOwnMnemonic) {
    ExpectMnemonics(&Open(), {{"SpeedButton2", "Упо&рядочить"},
                              {"InsertButton", "&Вставить строку"},
                              {"BitBtn1", "Вы&полнить"},
                              {"DeleteButton", "&Удалить"},
                              {"CancelButton", "&Отменить"},
                              {"SpeedButton3", "Во&сстановить"}});
}

// Tab walks the window as it reads: the search row left to right, the action row, then the rules.
TEST_F(SokrTableWindow, TabWalksTheWindowAsItReads) {
    Seed(3);
    TSokrTable& w = Open();
    // Focus and key events need an active window, so the walk starts only once activation is
    // confirmed.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.SpeedButton1->setFocus();
    EXPECT_EQ(TabWalk(&w, [&] { TabIn(&w); }),
              (QStringList{"SpeedButton1", "SqlFind", "ComboBox1", "SortCombo", "SpeedButton2", "InsertButton", "Edit1",
                           "Edit2", "BitBtn1", "DeleteButton", "CancelButton", "SpeedButton3", "DBGrid1"}));
}

// The picture button that reads the rules again answers F5, the standard key of its meaning, named in its hint; no
// key of the window is taken twice or from the rule grid, which keeps Insert, Ctrl+Delete and Esc.
TEST_F(SokrTableWindow, TheRereadButtonAnswersF5AndNoKeyClashes) {
    Seed(3);
    TSokrTable& w = Open();
    EXPECT_EQ(w.SpeedButton1->toolTip(), QStringLiteral("Перечитать правила (F5)"));
    EXPECT_EQ(ShortcutFaults(&w, {QKeySequence(Qt::Key_F5)},
                             {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                              QKeySequence(Qt::Key_Escape)}),
              QStringList{});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The grid holds the focus, so F5 has to reach the button past the widget most likely to take
    // the key.
    w.DBGrid1->setFocus();
    int clicks = 0;
    QObject::connect(w.SpeedButton1, &QToolButton::clicked, &w, [&] { ++clicks; });
    QTest::keyClick(w.DBGrid1, Qt::Key_F5);
    // The click may come after keyClick returns, since Qt animates a button pressed by its own
    // shortcut; hence the wait instead of a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }));
}

TEST_F(SokrTableWindow, ControlsCaptionsAndLegends) {
    TSokrTable& w = Open();
    EXPECT_EQ(w.windowTitle(), "Данные для сокращенного варианта.");
    EXPECT_EQ(w.Label2->text(), "Поиск : ");
    EXPECT_EQ(w.Label3->text(), "  по ");
    EXPECT_EQ(w.Label4->text(), "Сортировать по :");
    const QStringList items{"Типу передачи", "Присваиваему типу", "Приоритету"};
    // Both combos list the same fields in the same order, so index 2 means the number in the
    // search as well as in the sort.
    for (QComboBox* c : {w.ComboBox1, w.SortCombo}) {
        QStringList have;
        for (int i = 0; i < c->count(); ++i)
            have << c->itemText(i);
        EXPECT_EQ(have, items);
    }
    EXPECT_EQ(w.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w.SortCombo->currentIndex(), 2);
    EXPECT_EQ(WithoutMnemonic(w.SpeedButton2->text()), "Упорядочить");
    EXPECT_EQ(WithoutMnemonic(w.InsertButton->text()), "Вставить строку");
    EXPECT_EQ(w.StaticText1->text(), "Переместить №");
    EXPECT_EQ(w.StaticText2->text(), "После №");
    EXPECT_TRUE(w.Edit1->isReadOnly());
    EXPECT_TRUE(w.Edit2->isReadOnly());
    EXPECT_EQ(WithoutMnemonic(w.BitBtn1->text()), "Выполнить");
    EXPECT_EQ(WithoutMnemonic(w.DeleteButton->text()), "Удалить");
    EXPECT_EQ(WithoutMnemonic(w.CancelButton->text()), "Отменить");
    EXPECT_EQ(WithoutMnemonic(w.SpeedButton3->text()), "Восстановить");
    EXPECT_EQ(w.SpeedButton3->toolTip(), "Загружается стандартная база макросов сокращенного варианта.");
    EXPECT_EQ(w.SpeedButton3->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(w.Label1->text(),
              "Зона поиска:  (0) - Текст вне кавычек;   (1) - Только в кавычках;   (2) - во всей строке.");
    EXPECT_EQ(w.Label5->text(), "Действия:  (D) - найти и удалить;  (N) - оставить только тип передачи;  (\") - "
                                "удалить кавычки из названия");
    // This column order is what the bare indexes in the other tests stand on: 0 number, 1 find
    // text, 2 type, 3 zone, 4 action.
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << w.Model().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Номер", "Найти текст.", "Присвоить тип.", "Зона поиска", "Другое действие"}));
    EXPECT_EQ(w.DBGrid1->columnWidth(1), 239);
    EXPECT_EQ(w.DBGrid1->columnWidth(2), 140);

    // Both number fields are still empty here, so the move is refused before it touches a rule.
    w.SpeedButton2->click();
    w.BitBtn1->click();
    EXPECT_EQ(ShownTexts(),
              (std::vector<QString>{"Orlamo|Функция не поддерживается !", "Orlamo|Не все номера указаны !"}));
}

TEST_F(SokrTableWindow, SearchByNumberAndSort) {
    Seed(21);
    TSokrTable& w = Open();
    EXPECT_EQ(w.Model().rowCount(), 21);
    w.ComboBox1->setCurrentIndex(2); // "Приоритету"
    // Setting the text is enough to run the search; no button is pressed.
    w.SqlFind->setText("1");
    // The number is matched as text anywhere in it: of 1 to 21, the digit 1 occurs in 1, 10 to 19
    // and 21, which makes 12 rows, while 20 drops out.
    EXPECT_EQ(Shown(0), (QStringList{"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "21"}));
    w.SortCombo->setCurrentIndex(0); // by FIND_TYPE: r1, r10 ... as text
    EXPECT_EQ(Shown().mid(0, 3), (QStringList{"r1", "r10", "r11"}));
    w.ComboBox1->setEditText("typed"); // no item chosen: the previous condition stays
    EXPECT_EQ(w.Model().rowCount(), 12);
}

TEST_F(SokrTableWindow, InsertAfterRuleFiveAndStoreOnLeavingTheRow) {
    Seed(10);
    TSokrTable& w = Open();
    w.DBGrid1->setCurrentIndex(w.Model().index(RowOfNumber(5), 1));
    // The new rule takes number 6, right after the current 5, and the old 6 to 10 become 7 to 11.
    // The grid lists it at once, as row 5 counted from zero.
    w.InsertButton->click();
    EXPECT_EQ(Shown(0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 5);
    Type(5, 1, "Х/ф");
    Type(5, 2, "Фильм");
    EXPECT_EQ(Stored().size(), 10u); // not stored until the cursor leaves the row
    LeaveRowFor(8);
    // SOKR holds Windows-1251 bytes, so the Cyrillic expectation is converted first; the ASCII
    // names are the same in both encodings.
    const std::string film = ui::ToCp1251(QStringLiteral("Х/ф"));
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "r3=3", "r4=4", "r5=5", film + "=6", "r6=7", "r7=8", "r8=9", "r9=10",
                                 "r10=11"}));
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0); // the list starts over at its first row
    EXPECT_TRUE(ui::Messages::Shown().empty());
}

TEST_F(SokrTableWindow, ARowWithoutFindTypeIsRefusedAndStaysInEdit) {
    Seed(3);
    TSokrTable& w = Open();
    w.InsertButton->click(); // after rule 1
    // The cursor does move to row 2, but the queued store is refused and brings it back to the
    // incomplete row 1.
    LeaveRowFor(2);
    ASSERT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|Правило не сохранено: заполните поле \"Найти текст.\"."});
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(w.List().PendingRow(), 1);

    ui::Messages::ClearShown();
    // Reading the rules again would drop the pending row, so it is refused until the row is stored
    // or cancelled.
    w.SpeedButton1->click();
    EXPECT_EQ(ShownTexts(),
              std::vector<QString>{"Orlamo|Данные находятся в режиме редактирования (Операция невозможна) !!!"});

    w.CancelButton->click(); // the renumbering stays, nobody carries number 2
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=3", "r3=4"}));
    EXPECT_EQ(w.Model().rowCount(), 3);
}

TEST_F(SokrTableWindow, ClosingStoresThePendingRowOrStaysOpenWhileItIsIncomplete) {
    Seed(2);
    TSokrTable& w = Open();
    Type(1, 2, "edited");
    // Row 1 carries number 2. Closing ends the open cell edit and stores the row without any
    // cursor move.
    w.reject(); // what closing the window does
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Column("select SP_TYPE from SOKR where PRIOR = 2"), Strings{"edited"});

    w.show();
    // The fresh row has no find text, so closing is refused with the same message as leaving the
    // row, and the window stays until the row is cancelled.
    w.InsertButton->click();
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|Правило не сохранено: заполните поле \"Найти текст.\"."});
    w.CancelButton->click();
    w.reject();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SokrTableWindow, RulesChangedAtAnotherDeskAreNotOverwrittenAndAreShownAsStored) {
    Seed(3);
    // The commit also lets the other attachment see the seeded rules, which it could not read from
    // an open transaction.
    tx->Commit(); // this desk holds nothing of SOKR against the other desk's writes
    tx->Start();
    TSokrTable& w = Open();
    // The other desk: an attachment, a long transaction and a rule list of its own on the same store.
    store::Database otherDb = store::OpenOrCreateStore(db.Location(), store::kDefaultStorePassword);
    store::Transaction otherTx(otherDb);
    otherTx.Start();
    rules::RuleList theirs;
    theirs.Bind(otherDb, otherTx);
    // Opens their list anew before each edit, so the other desk works on current rows, and expects
    // Stored, so the conflict starts from a write that went through.
    const auto theyEdit = [&](int row, const char* find) {
        theirs.Open({});
        ASSERT_TRUE(theirs.SetField(row, rules::RuleField::FindType, find));
        ASSERT_EQ(theirs.Post(), rules::RuleList::PostResult::Stored);
    };
    const QString kTold = QStringLiteral("Данные изменены на другом рабочем месте|Макросы сокращённого варианта были "
                                         "изменены на другом рабочем месте. Ничего не записано; показано то, что "
                                         "сохранено сейчас. Внесите изменения ещё раз.");

    // An edited row stored when closing: the window stays open and shows the rules as stored.
    theyEdit(1, "r2theirs");
    // Row 1 is the very rule the other desk has just changed, while this window still shows it as
    // "r2".
    Type(1, 1, "mine");
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ShownTexts(), std::vector<QString>{kTold});
    // The refused edit is dropped, not kept pending; otherwise the window could not be closed
    // later without another conflict.
    EXPECT_FALSE(w.List().Pending());
    EXPECT_EQ(Shown(), (QStringList{"r1", "r2theirs", "r3"}));
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2theirs=2", "r3=3"}));

    // Deleting a rule after another one changed elsewhere.
    ui::Messages::ClearShown();
    // The other desk changes the third rule while this one deletes the first. The deletion is
    // still refused, so the check covers the whole list and not just the rule being deleted.
    theyEdit(2, "r3theirs");
    w.DBGrid1->setCurrentIndex(w.Model().index(0, 1));
    w.DeleteButton->click();
    EXPECT_EQ(ShownTexts(), std::vector<QString>{kTold});
    EXPECT_EQ(Shown(), (QStringList{"r1", "r2theirs", "r3theirs"}));
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2theirs=2", "r3theirs=3"}));

    w.reject(); // nothing pending, nothing changed since: closes
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SokrTableWindow, MoveThreeAfterSevenAndTheSameNumberRefusal) {
    Seed(10);
    TSokrTable& w = Open();
    // The first double click takes 4 as the rule to move, the second offers 4 as the place to move
    // it after. The clash clears both fields, so the choice starts over.
    DoubleClick(RowOfNumber(4));
    DoubleClick(RowOfNumber(4));
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|Номера не могут совпадать !!!"});
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(w.Edit2->text(), "");

    DoubleClick(RowOfNumber(3));
    EXPECT_EQ(w.Edit1->text(), "3");
    // The rule chosen to move is shown in bold.
    EXPECT_TRUE(w.Model().index(RowOfNumber(3), 1).data(Qt::FontRole).value<QFont>().bold());
    DoubleClick(RowOfNumber(7));
    EXPECT_EQ(w.Edit2->text(), "7");
    w.BitBtn1->click();
    // Rule 3 lands after 7 as number 8, and the old 8, 9 and 10 shift to 9, 10 and 11. Rules 4 to
    // 7 keep their numbers, so 3 stays vacant.
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2", "r4=4", "r5=5", "r6=6", "r7=7", "r3=8", "r8=9", "r9=10", "r10=11"}));
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(w.Edit2->text(), "");
    EXPECT_EQ(Shown(0), (QStringList{"1", "2", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

TEST_F(SokrTableWindow, QuotesAndSemicolonsInSearchAndRules) {
    Seed(2);
    TSokrTable& w = Open();
    // The whole string is searched for as plain text and matches nothing; both rules coming back
    // once the field is cleared shows that no part of it ran as SQL.
    w.SqlFind->setText("'; delete from SOKR; --");
    EXPECT_EQ(w.Model().rowCount(), 0);
    w.SqlFind->clear();
    EXPECT_EQ(w.Model().rowCount(), 2);
    Type(0, 1, "\"O'Neil; drop\"");
    Type(0, 4, "\"");
    LeaveRowFor(1);
    EXPECT_EQ(Stored(), (Strings{"\"O'Neil; drop\"=1", "r2=2"}));
    // Matches from the middle of the stored text, apostrophe and semicolon included.
    w.SqlFind->setText("'Neil;");
    ASSERT_EQ(w.Model().rowCount(), 1);
    EXPECT_EQ(w.Model().index(0, 4).data().toString(), "\"");
}

TEST_F(SokrTableWindow, RestoreFromTheServiceOrNot) {
    Seed(2);
    orlamo::testing::ServiceProcess service({"--quiet"});
    ASSERT_NE(service.Port(), 0);
    http.Host = service.Host();
    TSokrTable& w = Open();

    // The answer is set before the click because the question is asked, and answered by the hook,
    // while the click is being handled.
    ui::Messages::SetNextAnswer(ui::Answer::No);
    w.SpeedButton3->click();
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].caption, "Восстановление стандартных макросов");
    EXPECT_EQ(ui::Messages::Shown()[0].text, "Восстановить стандартные макросы сокращеного варианта?\nВнимание! При "
                                             "восстановлении созданные вами макросы сокращенного варианта будут "
                                             "удалены!");
    EXPECT_EQ(ui::Messages::Shown()[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::Question);
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2"}));

    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    w.SpeedButton3->click();
    const Strings restored = Stored();
    EXPECT_GE(restored.size(), 3u);
    // The restore replaces the rules instead of adding to them, so the seeded "r1" must be gone.
    EXPECT_EQ(std::count(restored.begin(), restored.end(), "r1=1"), 0);
    EXPECT_EQ(w.Model().rowCount(), static_cast<int>(restored.size()));
    // The list was not cleared after the first click: one question from each click, and a
    // successful restore reports nothing more.
    EXPECT_EQ(ui::Messages::Shown().size(), 2u); // the question only

    // The restore committed: nothing of it goes back with a rollback.
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(Stored(), restored);
}

TEST_F(SokrTableWindow, RestoreWithoutAConnectionLeavesTheRules) {
    Seed(2);
    const std::string host = "127.0.0.1:" + std::to_string(RefusingLoopbackPort());
    http.Host = host;
    TSokrTable& w = Open();
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    w.SpeedButton3->click();
    // The question comes first and the connection error second, so the text checked below is at
    // index 1.
    ASSERT_EQ(ui::Messages::Shown().size(), 2u);
    EXPECT_EQ(ui::Messages::Shown()[1].caption, "Нет соединения с сервером!");
    EXPECT_EQ(ui::Messages::Shown()[1].text,
              QString::fromStdString("Сервер: [" + host + "] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."));
    // The old rules must outlive a failed download, so they may not be deleted before the new ones
    // have arrived.
    EXPECT_EQ(Stored(), (Strings{"r1=1", "r2=2"}));
}

TEST_F(SokrTableWindow, Screenshot) {
    // The literals are UTF-8, while the store holds Windows-1251.
    const auto cp = [](const char* utf8) { return ui::ToCp1251(QString::fromUtf8(utf8)); };
    const struct {
        const char* find;
        const char* sp;
        const char* zone;
        const char* action;
    } rules[] = {{"Х/ф", "Фильм", "0", "0"}, {"Т/с", "Сериал", "0", "0"}, {"Новости", "Новости", "2", "N"},
                 {"Премьера", "", "0", "D"}, {"\"", "", "1", "\""},       {"Мультфильм", "М/ф", "0", "0"}};
    int prior = 0;
    // Rules are numbered 1 to 6 in the order of the array. An empty type is stored as null, as for
    // the rule with action "D".
    for (const auto& r : rules)
        store::Exec(*tx, "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, ZONE_FIND, DEYSTVIE) values (?, ?, ?, ?, ?)",
                    {store::Value(cp(r.find)), *r.sp ? store::Value(cp(r.sp)) : store::Value(), store::Value(++prior),
                     store::Value(r.zone), store::Value(r.action)});
    TSokrTable& w = Open();
    // Chooses the third rule for a move, so the picture shows a bold row and a filled number
    // field.
    DoubleClick(2);
    EXPECT_TRUE(SaveShot(&w, "rules_sokr_table"));
}
