// A desk's main window on a store shared over a database server: "Обновить список" (F5) shows the other desks'
// work with the desk's own place kept, and a desk whose server went away says so in Russian and works again once
// the server is back, without being started anew; the question before a reset says that every desk loses the
// programmes.
#include "app/main_window.h"
#include "editor/editor_window.h"
#include "gui_fixture.h"
#include "list/program_list.h"
#include "platform/installation_settings.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/programme_status.h"
#include "support/firebird_server.h"
#include "support/service_process.h"
#include "support/test_support.h"
#include "text/editor_table.h"
#include "ui/editor_table_model.h"

#include <QAction>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

using namespace orlamo;
using namespace orlamo::testing;
using namespace orlamo::cp1251::literals;
using platform::Settings;

namespace {

class SharedStoreWindowTest : public GuiTest {
protected:
    // Starts the test's own server and names a store on it in the desk's Orlamo.ini.
    bool NameStoreOnServer() {
        if (!server.Started()) return false;
        installation = platform::ReadInstallationSettings(ExeDir());
        installation.databaseLocation = server.Location(server.NewDataFolder() / "ORB.gdb");
        installation.databaseUser = "SYSDBA";
        installation.databasePassword = server.Password();
        platform::WriteInstallationSettings(ExeDir(), installation);
        Settings::WriteInt("FindNewTv", 0);
        return true;
    }
    // Another desk: an attachment of its own to the store.
    store::Database OtherDesk() {
        return store::OpenOrCreateStore(installation.databaseLocation, store::StoreLogin{"SYSDBA", server.Password()});
    }

    FirebirdServer server; // the test's own: a test may end it
    platform::InstallationSettings installation;
};

// The full titles of an editor's table, its items only.
std::vector<std::string> Titles(TChenelTab& editor) {
    std::vector<std::string> titles;
    const text::EditorTable& table = editor.Table().Table();
    for (int row = 1; row < table.RowCount(); ++row)
        if (!table.Cell(row, text::kColFullTitle).empty()) titles.push_back(table.Cell(row, text::kColFullTitle));
    return titles;
}

void AddItems(store::Transaction& tx, std::int64_t key, const std::vector<std::string>& titles) {
    for (const std::string& title : titles)
        store::Exec(tx,
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, "
                    "'05.01.2024', '07:00', ?, '', '', '')",
                    {key, title});
}

std::vector<std::int64_t> ListedKeys(TForm1& form) {
    std::vector<std::int64_t> keys;
    for (int row = 0; row < form.IBDataSet1->RowCount(); ++row)
        keys.push_back(form.IBDataSet1->Row(row).dateKey);
    return keys;
}

std::vector<std::int64_t> MarkedKeys(TForm1& form) {
    std::vector<std::int64_t> keys;
    for (const int row : list::MarkedRows(form.DBGrid1))
        keys.push_back(form.IBDataSet1->Row(row).dateKey);
    return keys;
}

QString StatusShown(TForm1& form, std::int64_t key) {
    for (int row = 0; row < form.IBDataSet1->RowCount(); ++row)
        if (form.IBDataSet1->Row(row).dateKey == key)
            return form.IBDataSet1->index(row, list::kColStatus).data().toString();
    return QStringLiteral("(not listed)");
}

void AddProgramme(store::Transaction& tx, std::int64_t key) {
    store::Exec(tx,
                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS, TEXT) values "
                "(?, '05.01.2024', ?, 'R', 'TXT', ?, 'text')",
                {key, std::string("Канал "_w1251) + std::to_string(key), std::string(store::kStatusNewDownload)});
}

} // namespace

TEST_F(SharedStoreWindowTest, F5ShowsTheOtherDesksWorkAndTheDeskOutlivesItsServer) {
    ASSERT_TRUE(NameStoreOnServer()) << server.Failure();

    TForm1 form(ExeDir()); // the first desk: creates the store on the server
    form.Timer1->stop();
    form.show();
    form.activateWindow(); // F5 is the window's own key
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const std::int64_t key : {1, 2, 3})
        AddProgramme(form.IBTransaction1(), key);
    form.IBTransaction1().CommitRetaining();
    form.RadioGroup1Click();
    ASSERT_EQ(ListedKeys(form), (std::vector<std::int64_t>{3, 2, 1}));
    form.DBGrid1->setCurrentIndex(form.IBDataSet1->index(2, 0)); // programme 1, marked with programme 3
    form.DBGrid1->selectionModel()->select(form.IBDataSet1->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(MarkedKeys(form), (std::vector<std::int64_t>{3, 1}));

    {
        // Another desk: a new programme, one exported, one deleted.
        store::Database other = OtherDesk();
        store::Transaction tx(other);
        tx.Start();
        AddProgramme(tx, 4);
        store::WriteStatus(tx, 3, store::ProgrammeStatus::Exported);
        store::Exec(tx, "delete from PROGRAM where DATEKEY = 2");
        tx.Commit();
    }
    EXPECT_EQ(ListedKeys(form), (std::vector<std::int64_t>{3, 2, 1})) << "nothing changes by itself";
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(ListedKeys(form), (std::vector<std::int64_t>{4, 3, 1}));
    EXPECT_EQ(StatusShown(form, 3), QStringLiteral("Выгружен в файл."));
    EXPECT_EQ(form.IBDataSet1->Row(form.RecNo() - 1).dateKey, 1) << "the current programme stays current";
    EXPECT_EQ(MarkedKeys(form), (std::vector<std::int64_t>{3, 1})) << "and the marked ones marked";
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_TRUE(SaveShot(&form, "main_shared_store_after_f5"));

    // The server goes away: the next action says so, plainly and at once.
    server.Kill();
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("Нет связи с сервером базы данных")))
        << ShownTexts()[0].toStdString();
    ui::Messages::ClearShown();

    // Back again: the same window works on, and sees what was there.
    ASSERT_TRUE(server.Restart()) << server.Failure();
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_TRUE(ShownTexts().empty()) << ShownTexts()[0].toStdString();
    EXPECT_EQ(ListedKeys(form), (std::vector<std::int64_t>{4, 3, 1}));
    AddProgramme(form.IBTransaction1(), 5);
    form.IBTransaction1().CommitRetaining();
    form.RadioGroup1Click();
    EXPECT_EQ(ListedKeys(form), (std::vector<std::int64_t>{5, 4, 3, 1}));
    form.close();
}

// A programme re-read at another desk while this desk has it open in its editor: nothing of the open editor holds
// the programme (the other desk's change neither waits nor fails), the editor keeps the table it opened, and the
// next opening shows the new content.
TEST_F(SharedStoreWindowTest, AProgrammeReReadElsewhereWhileOpenHereStaysAsOpenedUntilOpenedAgain) {
    ASSERT_TRUE(NameStoreOnServer()) << server.Failure();
    platform::Settings::CreateKey();
    TForm1 form(ExeDir());
    form.Timer1->stop();
    TChenelTab editor;
    form.Attach(app::MainWindowPeers{&editor});
    form.show();
    store::Exec(form.IBTransaction1(),
                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS) "
                "values (7, '05.01.2024', 'C7', 'R', 'TAB', ?)",
                {std::string(store::kStatusNewDownload)});
    AddItems(form.IBTransaction1(), 7, {"old one", "old two"});
    form.IBTransaction1().CommitRetaining();
    form.RadioGroup1Click();
    ASSERT_EQ(form.IBDataSet1->RowCount(), 1);

    std::vector<std::string> opened, afterReread, reopened;
    std::string otherDesk = "did not run";
    QTimer::singleShot(0, &editor, [&] {
        opened = Titles(editor);
        try {
            store::Database other = OtherDesk();
            store::Transaction tx(other, store::TransactionOptions{false, {}}); // fails rather than waits
            tx.Start();
            store::Exec(tx, "delete from P where DATEKEY = 7");
            AddItems(tx, 7, {"new one", "new two", "new three"});
            store::Exec(tx, "update PROGRAM set COUNTS = 3 where DATEKEY = 7"); // the programme's row too
            tx.Commit();
            otherDesk.clear();
        } catch (const store::StoreError& e) {
            otherDesk = e.what();
        }
        afterReread = Titles(editor);
        editor.close();
    });
    form.Button4Click();
    EXPECT_EQ(otherDesk, "");
    EXPECT_EQ(opened, (std::vector<std::string>{"old one", "old two"}));
    EXPECT_EQ(afterReread, opened);

    QTimer::singleShot(0, &editor, [&] {
        reopened = Titles(editor);
        editor.close();
    });
    form.Button4Click();
    EXPECT_EQ(reopened, (std::vector<std::string>{"new one", "new two", "new three"}));
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(SharedStoreWindowTest, ResetSaysEveryDeskLosesTheProgrammesAndNoKeepsThem) {
    ASSERT_TRUE(NameStoreOnServer()) << server.Failure();
    TForm1 form(ExeDir());
    form.Timer1->stop();
    form.show();
    for (const std::int64_t key : {1, 2})
        AddProgramme(form.IBTransaction1(), key);
    form.IBTransaction1().CommitRetaining();
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        ui::Messages::ClearShown();
        ui::Messages::SetNextAnswer(answer);
        form.Reset1->trigger();
        EXPECT_EQ(ShownTexts(), (std::vector<QString>{QStringLiteral(
                                    "Удалить все программы|Удалить все программы из базы?\n\n"
                                    "Будет удалено программ: 2.\n"
                                    "База общая: программы будут удалены у всех рабочих мест, работающих с ней.\n\n"
                                    "Правила сокращений и автозамены останутся.")}));
        // What another desk finds.
        store::Database other = OtherDesk();
        store::Transaction tx(other);
        tx.Start();
        EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM").at(0)[0].AsInt(), answer == ui::Answer::No ? 2 : 0);
    }
}

// The store's server stops answering (it hangs) while the desk works: the action waits no longer than the
// installation's ExchangeTimeout (and a few seconds of grace) and then says what a lost server says; once the server
// answers again the same window works on. Meanwhile the window is not served (the wait is on its own thread): what
// it did is printed, not judged.
TEST_F(SharedStoreWindowTest, AServerThatStopsAnsweringIsToldAsALostServerAfterTheExchangeTimeout) {
    ASSERT_TRUE(NameStoreOnServer()) << server.Failure();
    installation.exchangeTimeoutSeconds = 2;
    platform::WriteInstallationSettings(ExeDir(), installation);

    TForm1 form(ExeDir());
    form.Timer1->stop();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    AddProgramme(form.IBTransaction1(), 1);
    form.IBTransaction1().CommitRetaining();
    form.RadioGroup1Click();
    ASSERT_EQ(ListedKeys(form), (std::vector<std::int64_t>{1}));

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    server.Pause();
    QElapsedTimer waited;
    waited.start();
    QTest::keyClick(&form, Qt::Key_F5);
    const qint64 ms = waited.elapsed();
    const int ticksWhileWaiting = ticks;
    server.Resume();
    std::printf("F5 on a server that stopped answering: %lld ms, %d of %lld timer ticks served meanwhile\n",
                static_cast<long long>(ms), ticksWhileWaiting, static_cast<long long>(ms / 50));
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("Нет связи с сервером базы данных")))
        << ShownTexts()[0].toStdString();
    ui::Messages::ClearShown();

    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_TRUE(ShownTexts().empty()) << ShownTexts()[0].toStdString();
    EXPECT_EQ(ListedKeys(form), (std::vector<std::int64_t>{1}));
    form.close();
}

// Beside an open desk: the window holds its local store while orlamo-cli syncs into it and exports from it; F5 shows
// the night job's programmes and the statuses its export wrote, and the desk works on.
TEST_F(GuiTest, ANightJobWorksOnTheLocalStoreTheWindowHoldsAndF5ShowsItsWork) {
    Settings::WriteInt("FindNewTv", 0);
    TForm1 form(ExeDir());
    form.Timer1->stop();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(form.IBDataSet1->RowCount(), 0);
    const std::string location = platform::ReadInstallationSettings(ExeDir()).databaseLocation;
    ASSERT_TRUE(std::filesystem::exists(location)) << location;

    ServiceProcess service({"--channels", "2", "--days", "1", "--items", "3", "--start-date", "05.01.2024", "--quiet"});
    ASSERT_GT(service.Port(), 0);
    const std::filesystem::path cli = BinDir() / "orlamo-cli";
    const auto sync = RunProgram(
        cli, {"sync", "--db", location, "--host", service.Host(), "--login-name", "tv1234", "--password", "tvdemo"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    QTest::keyClick(&form, Qt::Key_F5);
    const std::vector<std::int64_t> synced = ListedKeys(form);
    ASSERT_GE(synced.size(), 3u) << "the night job's programmes are listed";

    const TempDir out;
    const auto exported =
        RunProgram(cli, {"export", "--db", location, "--date", "05.01.2024", "--all", "--out", out.path().string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(ListedKeys(form), synced);
    for (const std::int64_t key : synced)
        EXPECT_EQ(StatusShown(form, key), QStringLiteral("Выгружен в файл.")) << key;
    EXPECT_TRUE(ShownTexts().empty()) << ShownTexts()[0].toStdString();

    // The desk writes on as before.
    AddProgramme(form.IBTransaction1(), 999999);
    form.IBTransaction1().CommitRetaining();
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(ListedKeys(form).size(), synced.size() + 1);
}
