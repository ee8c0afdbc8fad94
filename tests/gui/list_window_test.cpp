// The programme list inside TForm1: the date list and the kind filter rebuild it, a vanished date falls back to the
// newest, SavedRecNo brings the cursor back; and end to end against orlamo-service on loopback: "Обновить" fills
// the list, a second synchronisation keeps the 7th row current, the context menu re-reads a programme, the export
// of three marked programmes shows one dialog, and the re-read and the export show their progress. A screenshot of
// the window after the synchronisation is saved.
#include "app/main_window.h"
#include "gui_fixture.h"
#include "list/core/export_marked.h"
#include "list/core/list_query.h"
#include "list/program_list.h"
#include "net/credentials.h"
#include "net/synchronisation.h"
#include "platform/installation_settings.h"
#include "platform/settings_store.h"
#include "store/database.h"
#include "store/programme_status.h"
#include "store/script_runner.h"
#include "support/service_process.h"
#include "ui/text_codec.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace orlamo;
using namespace orlamo::testing;
using platform::Settings;

namespace {

using orlamo::testing::ServiceProcess;

// Ten programmes on 05.01.2024 (keys 1001-1010, variants R S P A X R ...) and two on 04.01.2024.
std::string FillScript() {
    const char variants[] = {'R', 'S', 'P', 'A', 'X'};
    std::string script;
    for (int i = 1; i <= 10; ++i)
        script += "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (" +
                  std::to_string(1000 + i) + ", '05.01.2024', 'C" + std::to_string(i) + "', '" + variants[i % 5] +
                  "', 'TXT');\n";
    script += "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (901, '04.01.2024', 'Old1', "
              "'R', 'TXT');\n"
              "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (902, '04.01.2024', 'Old2', "
              "'A', 'TXT');\n";
    return script;
}

class ListWindowTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> MakeForm() {
        auto form = std::make_unique<TForm1>(ExeDir());
        form->Timer1->stop(); // no start-up offer during the test
        form->FindNewTvTimer1->stop();
        return form;
    }
    static std::vector<std::int64_t> ShownKeys(TForm1& form) {
        std::vector<std::int64_t> keys;
        for (int r = 0; r < form.IBDataSet1->RowCount(); ++r)
            keys.push_back(form.IBDataSet1->Row(r).dateKey);
        return keys;
    }
    // The installation's servers are the stand-in, the demo account is stored, the automatic check is off; gives
    // the stand-in's host.
    std::string UseService(const ServiceProcess& service) const {
        const std::string host = "127.0.0.1:" + std::to_string(service.Port());
        platform::InstallationSettings installation = platform::ReadInstallationSettings(ExeDir());
        installation.primaryHost = installation.backupHost = host;
        platform::WriteInstallationSettings(ExeDir(), installation);
        Settings::WriteText("UserID", net::EncodeUserId(net::CredentialString(1234, "tvdemo"), net::SeededAddends(7)));
        Settings::WriteInt("FindNewTv", 0);
        return host;
    }
    // The rows whose header carries the current-row mark.
    static std::vector<int> MarkedInRowHeader(TForm1& form) {
        std::vector<int> rows;
        for (int r = 0; r < form.IBDataSet1->RowCount(); ++r)
            if (!form.IBDataSet1->headerData(r, Qt::Vertical).toString().isEmpty()) rows.push_back(r);
        return rows;
    }
    static QStringList DateItems(TForm1& form) {
        QStringList items;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            items << form.ComboBox1->itemText(i);
        return items;
    }
    static QStringList StatusLines(TForm1& form) {
        QStringList lines;
        for (int i = 0; i < form.StatusBox->count(); ++i)
            lines << form.StatusBox->itemText(i);
        return lines;
    }
};

} // namespace

TEST_F(ListWindowTest, FiltersRebuildTheListAndTheRowComesBack) {
    Settings::CreateKey();
    auto form = MakeForm();
    form->show(); // an empty store: no dates, no rows, no error
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_EQ(form->IBDataSet1->RowCount(), 0);
    EXPECT_EQ(form->RecNo(), 0);

    store::ScriptRunner(form->IBDatabase1(), form->IBTransaction1()).Run(FillScript());
    form->RadioGroup1Click();
    EXPECT_EQ(DateItems(*form), (QStringList{"05.01.2024", "04.01.2024"}));
    EXPECT_EQ(ShownKeys(*form).size(), 10u);
    EXPECT_EQ(ShownKeys(*form).front(), 1010);
    EXPECT_EQ(form->RecNo(), 1);
    EXPECT_EQ(MarkedInRowHeader(*form), (std::vector<int>{0})) << "the current row is shown from the start";
    const QModelIndex before = form->DBGrid1->currentIndex();
    QTest::keyClick(form->DBGrid1, Qt::Key_Tab); // Tab leaves the list instead of walking its cells
    EXPECT_EQ(form->DBGrid1->currentIndex(), before);

    form->RadioGroup1Items->button(1)->click(); // "Расписание": R and S
    EXPECT_EQ(ShownKeys(*form), (std::vector<std::int64_t>{1010, 1006, 1005, 1001}));
    EXPECT_EQ(form->VariantFilter, " and (PROGRAM.VARIANT='R' or PROGRAM.VARIANT='S') ");

    form->ComboBox1->setCurrentIndex(1);
    emit form->ComboBox1->activated(1);
    EXPECT_EQ(ShownKeys(*form), (std::vector<std::int64_t>{901}));
    EXPECT_EQ(form->ComboBox1->currentText(), "04.01.2024"); // kept through the rebuild

    store::Exec(form->IBTransaction1(), "delete from PROGRAM where DATEPROG = '04.01.2024'");
    form->RadioGroup1Items->button(0)->click();
    EXPECT_EQ(DateItems(*form), (QStringList{"05.01.2024"})); // the date vanished: the newest is chosen
    EXPECT_EQ(ShownKeys(*form).size(), 10u);

    form->DBGrid1->setCurrentIndex(form->IBDataSet1->index(6, 2));
    form->SavedRecNo = form->RecNo();
    EXPECT_EQ(form->SavedRecNo, 7);
    form->RadioGroup1Click();
    EXPECT_EQ(form->RecNo(), 1);
    form->GoToSavedRecNo();
    EXPECT_EQ(form->RecNo(), 7);
    EXPECT_EQ(MarkedInRowHeader(*form), (std::vector<int>{6}));
    EXPECT_EQ(form->IBDataSet1->Row(form->RecNo() - 1).dateKey, 1004);
}

TEST_F(ListWindowTest, SynchronisationFillsTheListEndToEnd) {
    ServiceProcess service({"--port", "0", "--channels", "8", "--start-date", "05.01.2024"});
    ASSERT_GT(service.Port(), 0);
    const std::string host = UseService(service);

    auto form = MakeForm();
    form->show();
    form->UpdateDataClick();
    // The schedules of the eight channels start on the first sample day.
    const int firstDay = form->ComboBox1->findText("05.01.2024");
    ASSERT_GE(firstDay, 0) << DateItems(*form).join(' ').toStdString();
    form->ComboBox1->setCurrentIndex(firstDay);
    emit form->ComboBox1->activated(firstDay);
    ASSERT_GE(form->IBDataSet1->RowCount(), 8) << DateItems(*form).join(' ').toStdString();
    const QStringList lines = StatusLines(*form);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "Запрос списка новых поступлений.");
    EXPECT_TRUE(lines.back().startsWith("Всего загружено: ")) << lines.back().toStdString();
    EXPECT_EQ(form->IBDataSet1->index(0, list::kColStatus).data().toString(), "Новая загрузка!");
    EXPECT_EQ(form->IBDataSet1->index(0, list::kColStatus).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(host)));

    // Every text of the fixed-width columns is whole (the save time once lost its time of day).
    const QFontMetrics metrics(form->DBGrid1->font());
    for (int row = 0; row < form->IBDataSet1->RowCount(); ++row)
        for (int column : {list::kColDate, list::kColShiftTime}) {
            const QString text = form->IBDataSet1->index(row, column).data().toString();
            EXPECT_LE(metrics.horizontalAdvance(text), form->DBGrid1->columnWidth(column) - 6) << text.toStdString();
        }

    // Screenshot of the window as the subscriber sees it after the first synchronisation.
    form->resize(1017, 502);
    SaveShot(form.get(), "main_after_sync");

    // A second synchronisation adds nothing and puts the cursor back on the 7th row.
    const std::vector<std::int64_t> before = ShownKeys(*form);
    form->DBGrid1->setCurrentIndex(form->IBDataSet1->index(6, 0));
    form->UpdateDataClick();
    EXPECT_EQ(ShownKeys(*form), before);
    EXPECT_EQ(form->RecNo(), 7);
    EXPECT_EQ(StatusLines(*form).back(), "Всего загружено: 0 новых программ.");

    // The context menu re-reads the current programme: the row shows the new status, the store keeps its own. The
    // bar shows one step, without "Прервать", painted before the exchange waits and gone with the re-read.
    const std::int64_t key = form->IBDataSet1->Row(6).dateKey;
    QStringList rereadSteps;
    bool eventsRan = false;             // window events ran while the bar was up (a repaint would have)
    bool eventsRanBeforeAnswer = false; // and that was before the answer came
    const auto rereadWatch = QObject::connect(form->SyncProgress, &QProgressBar::valueChanged, form.get(), [&] {
        rereadSteps << form->SyncProgress->text() + (form->StopSync->isVisible() ? " +stop" : "");
        if (form->SyncProgress->value() == 0)
            QTimer::singleShot(0, form.get(), [&] { eventsRan = form->SyncProgress->isVisible(); });
        else
            eventsRanBeforeAnswer = eventsRan;
    });
    form->N6->trigger();
    QObject::disconnect(rereadWatch);
    EXPECT_EQ(rereadSteps, (QStringList{"0 из 1", "1 из 1"}));
    EXPECT_TRUE(eventsRanBeforeAnswer);
    EXPECT_FALSE(form->SyncProgress->isVisible());
    EXPECT_EQ(form->IBDataSet1->index(6, list::kColStatus).data().toString(), "Повторно загружено!");
    EXPECT_EQ(list::ReadRow(form->IBTransaction1(), key)->status, std::string(store::kStatusNewDownload));

    // Three marked programmes: one dialog, three files, each row green at once, the cursor stays.
    TempDir out;
    form->DBGrid1->clearSelection();
    for (int row : {1, 3, 5})
        form->DBGrid1->selectionModel()->select(form->IBDataSet1->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->DBGrid1->selectionModel()->setCurrentIndex(form->IBDataSet1->index(4, 0), QItemSelectionModel::NoUpdate);
    const std::string firstName =
        list::ExportFileName(form->IBDataSet1->Row(1).fileName, form->IBDataSet1->Row(1).chenelId,
                             form->IBDataSet1->Row(1).variant, form->IBDataSet1->Row(1).subVariant, form->FileFormat);
    // The editor's save dialog was confirmed in another folder: the export's dialog opens there.
    TempDir pages;
    const QString pagesFolder = QString::fromStdString(pages.path().string());
    ui::FileDialogs::SetNextFileName(pagesFolder + "/Склейка.txt");
    ASSERT_TRUE(ui::FileDialogs::ChooseSaveFile(QString(), QStringLiteral("Склейка")));
    ui::FileDialogs::SetNextFileName(QString::fromStdString((out.path() / "first.txt").string()));
    const std::size_t dialogsBefore = ui::FileDialogs::AskedDefaults().size();
    QStringList exportSteps; // the progress bar during the export: the marked programmes, no "Прервать"
    const auto stepWatch = QObject::connect(form->SyncProgress, &QProgressBar::valueChanged, form.get(), [&] {
        exportSteps << form->SyncProgress->text() + (form->StopSync->isVisible() ? " +stop" : "");
    });
    form->N5->trigger();
    QObject::disconnect(stepWatch);
    EXPECT_EQ(exportSteps, (QStringList{"0 из 3", "1 из 3", "2 из 3", "3 из 3"}));
    EXPECT_FALSE(form->SyncProgress->isVisible());
    ASSERT_EQ(ui::FileDialogs::AskedDefaults().size(), dialogsBefore + 1);
    EXPECT_EQ(ui::FileDialogs::AskedDefaults().back(), pagesFolder + "/" + ui::FromCp1251(firstName));
    EXPECT_EQ(ui::FileDialogs::LastFolder(), QString::fromStdString(out.path().string()));
    EXPECT_TRUE(std::filesystem::exists(out.path() / "first.txt"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);
    for (int row : {1, 3, 5})
        EXPECT_EQ(form->IBDataSet1->index(row, list::kColStatus).data().toString(), "Выгружен в файл.") << row;
    EXPECT_EQ(form->RecNo(), 5);
    EXPECT_EQ(form->MarkedRows(), (std::vector<int>{1, 3, 5}));
    SaveShot(form.get(), "main_after_export"); // marked rows stay green, their status bold
    form->close();
}

// A synchronisation shows its progress over the announced programmes, and "Прервать" ends it after the programme in
// hand: the two downloaded stay, the rest stays announced, and the next run fetches exactly those.
TEST_F(ListWindowTest, SynchronisationShowsItsProgressAndStopsWhenAsked) {
    ServiceProcess service({"--port", "0", "--channels", "8", "--start-date", "05.01.2024"});
    ASSERT_GT(service.Port(), 0);
    const std::string host = UseService(service);
    auto form = MakeForm();
    form->show();
    form->resize(1017, 502);

    std::vector<QString> shown; // the bar's text at every step
    bool stopShownWithBar = true;
    int stopAt = 2;
    QObject::connect(form->SyncProgress, &QProgressBar::valueChanged, form.get(), [&](int value) {
        shown.push_back(form->SyncProgress->text());
        stopShownWithBar = stopShownWithBar && form->StopSync->isVisible() && form->SyncProgress->isVisible();
        if (value == 1) SaveShot(form.get(), "main_mid_sync");
        if (value == stopAt) form->StopSync->click();
    });
    form->UpdateDataClick();
    const auto announced = [&] {
        return store::Query(form->IBTransaction1(), "select count(*) from PROGRAM where STATUS is null")[0][0].AsInt();
    };
    ASSERT_GE(shown.size(), 3u);
    const int total = static_cast<int>(announced()) + 2;
    EXPECT_EQ(shown[1], QString("1 из %1").arg(total));
    EXPECT_EQ(shown.back(), QString("2 из %1").arg(total));
    EXPECT_TRUE(stopShownWithBar);
    EXPECT_FALSE(form->SyncProgress->isVisible()) << "the bar goes with the run";
    EXPECT_FALSE(form->StopSync->isVisible());
    EXPECT_EQ(StatusLines(*form).back(), "Всего загружено: 2 новых программ.");
    EXPECT_GT(announced(), 0);

    shown.clear();
    stopAt = -1;
    form->UpdateDataClick(); // the rest, and only the rest
    EXPECT_EQ(announced(), 0);
    EXPECT_EQ(StatusLines(*form).back(), QString("Всего загружено: %1 новых программ.").arg(total - 2));
    EXPECT_EQ(shown.back(), QString("%1 из %1").arg(total - 2));
    form->close();
}

// The automatic check that finds new programmes while the window is minimised says so on the desktop; a click on the
// notification brings the window back. With nothing new, or the window in front, nothing is shown.
TEST_F(ListWindowTest, AutomaticCheckTellsTheDesktopWhenMinimised) {
    ServiceProcess service({"--port", "0", "--channels", "2", "--start-date", "05.01.2024"});
    ASSERT_GT(service.Port(), 0);
    UseService(service);
    auto form = MakeForm();
    form->show();
    form->showMinimized();
    form->FindNewTvTimer1Timer();
    const auto announced =
        store::Query(form->IBTransaction1(), "select count(*) from PROGRAM where STATUS is not null")[0][0].AsInt();
    ASSERT_GT(announced, 0);
    ASSERT_EQ(ui::Notifications::Shown().size(), 1u);
    EXPECT_EQ(ui::Notifications::Shown()[0].title, "Orlamo");
    EXPECT_EQ(ui::Notifications::Shown()[0].text, QString("Загружено новых программ: %1").arg(announced));
    ui::Notifications::ClickLast();
    EXPECT_FALSE(form->isMinimized());

    form->FindNewTvTimer1Timer(); // nothing new
    EXPECT_EQ(ui::Notifications::Shown().size(), 1u);
    form->close();
}
