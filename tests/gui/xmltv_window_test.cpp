// XMLTV in the windows: the main window imports a file (a faulty one refused with its line, nothing stored; the
// same file twice adds nothing) and exports the marked programmes into one file; the editor writes its table as
// XMLTV from its menu and from the save dialog's second format, in the zone the table shows.
#include "app/main_window.h"
#include "editor_test_fixture.h"
#include "gui_fixture.h"
#include "list/program_list.h"
#include "platform/settings_store.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "text/xmltv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// Two channels on 21.12.2015 from 06:00 Moscow time, one running past midnight, and one item on the 22nd.
const char* const kFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tv>\n"
    "  <channel id=\"one\"><display-name lang=\"ru\">Первый</display-name></channel>\n"
    "  <channel id=\"two\"><display-name>Второй</display-name></channel>\n"
    "  <programme start=\"20151221060000 +0300\" channel=\"one\"><title>Новости</title>"
    "<category lang=\"ru\">Инф</category></programme>\n"
    "  <programme start=\"20151221223000 +0000\" channel=\"one\"><title>Х/ф \"Ночь\" (18+)</title></programme>\n"
    "  <programme start=\"20151221070000 +0300\" channel=\"two\"><title>Утро</title></programme>\n"
    "  <programme start=\"20151222070000 +0300\" channel=\"two\"><title>Утро</title></programme>\n"
    "</tv>\n";

class XmltvWindowTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> MakeForm() {
        platform::Settings::CreateKey();
        auto form = std::make_unique<TForm1>(ExeDir());
        form->Timer1->stop();
        form->FindNewTvTimer1->stop();
        form->show();
        return form;
    }
    QString Import(TForm1& form, const std::string& bytes) {
        WriteFile(dir_ / "in.xml", bytes);
        ui::Messages::ClearShown();
        ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "in.xml").string()));
        form.XmltvImport1->trigger();
        const auto shown = ShownTexts();
        return shown.empty() ? QString() : shown.back();
    }
};

class XmltvEditorTest : public EditorFixture {};

} // namespace

TEST_F(XmltvWindowTest, ImportRefusesAFaultyFileThenStoresAndExportsChannelDays) {
    auto form = MakeForm();
    std::string faulty = kFile;
    faulty.replace(faulty.find("channel=\"two\""), 13, "stop=\"20151221065900 +0300\" channel=\"two\"");
    EXPECT_EQ(Import(*form, faulty),
              "Загрузка из XMLTV|Файл не загружен: ошибка в строке 7 (line 7: the programme stops (20151221065900 "
              "+0300) before it starts (20151221070000 +0300)). Ничего из него не сохранено.");
    EXPECT_EQ(form->IBDataSet1->RowCount(), 0);

    EXPECT_EQ(Import(*form, kFile), "Загрузка из XMLTV|Каналов: 2, дней: 3. Новых программ: 3, обновлено: 0, без "
                                    "изменений: 0. Передач добавлено: 4, заменено: 0, оставлено: 0.");
    EXPECT_EQ(form->ComboBox1->currentText(), "22.12.2015"); // the newest date is listed
    form->ComboBox1->setCurrentIndex(1);
    emit form->ComboBox1->activated(1);
    ASSERT_EQ(form->IBDataSet1->RowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_LT(form->IBDataSet1->Row(row).dateKey, store::kImportedKeyLimit);
        EXPECT_EQ(form->IBDataSet1->Row(row).subVariant, "XMLTV");
    }
    EXPECT_EQ(Import(*form, kFile), "Загрузка из XMLTV|Каналов: 2, дней: 3. Новых программ: 0, обновлено: 0, без "
                                    "изменений: 3. Передач добавлено: 0, заменено: 0, оставлено: 4.");
    // Letters Windows-1251 lacks are counted in the message; a day sent again with another item adds it.
    std::string accented = kFile;
    accented.replace(accented.find("<title>Утро</title>"), 19, "<title>Амели́ — Amélie</title>");
    EXPECT_EQ(Import(*form, accented), "Загрузка из XMLTV|Каналов: 2, дней: 3. Новых программ: 0, обновлено: 1, без "
                                       "изменений: 2. Передач добавлено: 1, заменено: 1, оставлено: 3. Знаков, которых "
                                       "нет в кодировке Windows-1251, заменено ближайшими: 2.");
    Import(*form, kFile);

    // Both programmes of the 21st marked: one file, both exported, the night item on the 22nd at 01:30 Moscow.
    form->ComboBox1->setCurrentIndex(1);
    emit form->ComboBox1->activated(1);
    for (int row : {0, 1})
        form->DBGrid1->selectionModel()->select(form->IBDataSet1->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString out = QString::fromStdString((dir_ / "out.xml").string());
    ui::FileDialogs::SetNextFileName(out);
    form->XmltvExport1->trigger();
    EXPECT_EQ(ui::FileDialogs::AskedDefaults().back(), "XMLTV 21.12.2015.xml");
    const std::string written = ReadFile(dir_ / "out.xml");
    EXPECT_NE(written.find("start=\"20151222013000 +0300\""), std::string::npos) << written;
    const auto channels = text::ReadXmltv(written);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].items.size() + channels[1].items.size(), 3u);
    for (int row : {0, 1})
        EXPECT_EQ(form->IBDataSet1->index(row, list::kColStatus).data().toString(), "Выгружен в файл.") << row;
    form->close();
}

TEST_F(XmltvEditorTest, TheTableIsWrittenInTheZoneItShows) {
    const store::Date kMon{2015, 12, 21};
    Add(ProgrammeRow{20, kMon, "Первый", "R", "TAB", 1, 2});
    Add(ProgrammeRow{21, kMon, "Россия", "R", "TAB", 2});
    Add(ItemRow{20, kMon, "06:00", "Новости"});
    Add(ItemRow{20, kMon, "23:30", "Ночь", "Х/ф"});
    Add(ItemRow{21, kMon, "08:00", "Утро"});
    ShowGluing("21.12.2015");
    Find<QCheckBox>("CheckBox3")->click();
    Find<QToolButton>("SpeedButton3")->click();

    const QString viaMenu = QString::fromStdString((dir_ / "menu").string());
    ui::FileDialogs::SetNextFileName(viaMenu);
    Find<QAction>("XmltvFile1")->trigger();
    EXPECT_EQ(ui::FileDialogs::AskedDefaults().back(), "Склейка 21.12.2015.xml");
    const std::string written = ReadFile(dir_ / "menu.xml");
    // "Первый" is shown two hours on (SHIFTTIME 2): its times are written in that zone, "Россия" in Moscow time.
    EXPECT_NE(written.find("start=\"20151221080000 +0500\" stop=\"20151222013000 +0500\""), std::string::npos)
        << written;
    EXPECT_NE(written.find("start=\"20151221080000 +0300\""), std::string::npos) << written;
    EXPECT_NE(written.find("<category lang=\"ru\">Х/ф</category>"), std::string::npos);

    // The save button's second format writes the same document; its first still writes the document format.
    ui::FileDialogs::SetNextFileType(QStringLiteral("XMLTV (*.xml)"));
    ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "saved.xml").string()));
    Find<QToolButton>("SpeedButton7")->click();
    EXPECT_EQ(ReadFile(dir_ / "saved.xml"), written);
    ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "plain").string()));
    Find<QToolButton>("SpeedButton7")->click();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "plain.txt"));

    // A table without any item that has a time (no channel checked): told, nothing written.
    Find<QCheckBox>("CheckBox3")->click();
    Find<QToolButton>("SpeedButton3")->click();
    ui::Messages::ClearShown();
    ui::FileDialogs::SetNextFileName(QString::fromStdString((dir_ / "empty").string()));
    Find<QAction>("XmltvFile1")->trigger();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.xml"));
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_NE(ShownTexts()[0].indexOf("нет передач со временем"), -1);
}

// A file the desktop opens the program with goes through the same import as the menu's, without the dialog; a file
// that cannot be read is told as a handler's error.
TEST_F(XmltvWindowTest, AFileFromTheDesktopIsImportedAsTheMenuDoes) {
    auto form = MakeForm();
    WriteFile(dir_ / "неделя.xmltv", kFile);
    form->ImportXmltvFile(QString::fromStdString((dir_ / "неделя.xmltv").string()));
    EXPECT_EQ(
        ShownTexts(),
        std::vector<QString>{"Загрузка из XMLTV|Каналов: 2, дней: 3. Новых программ: 3, обновлено: 0, без изменений: "
                             "0. Передач добавлено: 4, заменено: 0, оставлено: 0."});
    EXPECT_TRUE(ui::FileDialogs::AskedDefaults().empty()); // no dialog asked
    ui::Messages::ClearShown();
    form->ImportXmltvFile(QString::fromStdString((dir_ / "нет.xml").string()));
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].icon, ui::Icon::Error);
}
