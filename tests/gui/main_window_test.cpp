// TForm1: its controls, the settings it reads and writes back, the format menu, the two timers, the status log,
// the registration menu item, the question before the reset, and a re-read that meets a synchronisation and a list
// rebuild while its server message is open. Every test has its own settings folder and program folder.
#include "app/account_dialog.h"
#include "app/main_window.h"
#include "gui_fixture.h"
#include "keyboard_support.h"
#include "list/core/list_query.h"
#include "list/program_list.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "platform/clock.h"
#include "platform/code_signature.h"
#include "platform/data_protection.h"
#include "platform/installation_settings.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "support/loopback_server.h"
#include "ui/text_codec.h"
#include "ui/window_ui.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <functional>
#include <set>

using namespace orlamo;
using namespace orlamo::testing;
using platform::Settings;

namespace {

// A window whose synchronisation only counts and may run a step of the test while it "runs".
class CountingForm : public TForm1 {
public:
    using TForm1::TForm1;
    // Replaces the real synchronisation, so the tests built on this form can start one without a
    // server. The count goes up before the step runs, so a step already sees its own run counted.
    void UpdateDataClick() override {
        ++runs;
        if (during) during();
    }
    using QWidget::focusNextChild; // Tab, for the walk through the window
    int runs = 0;
    // Stays set after a run, so a later run repeats the step until the test assigns another. The
    // override tests it first because calling an empty std::function throws.
    std::function<void()> during;
};

class MainWindowTest : public GuiTest {
protected:
    // The constructor already reads the settings, so a test has to write the values it depends on
    // before it calls this. The returned pointer owns the window, which is destroyed at the latest
    // when the test ends.
    std::unique_ptr<CountingForm> Make() { return std::make_unique<CountingForm>(ExeDir()); }
};

// Turns a menu into a list that one comparison can check for wording, order and separators
// together. Mnemonic marks are removed here because they have a test of their own.
QStringList MenuTexts(const QList<QAction*>& actions) {
    QStringList r;
    for (QAction* a : actions)
        r << (a->isSeparator() ? QStringLiteral("-") : WithoutMnemonic(a->text()));
    return r;
}

} // namespace

TEST_F(MainWindowTest, ControlsMenusAndCaption) {
    Settings::CreateKey();
    auto form = Make();
    // BuildMark() supplies the ending that depends on the build, so the same expectation can hold
    // for an official and an unofficial one.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Телепрограммы v. 20.0 |") + BuildMark());
    EXPECT_EQ(form->size(), QSize(1017, 502));
    EXPECT_EQ(form->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form->Http->Prog, "20");

    // The text is compared just for buttons and group boxes. The entries with an empty text are
    // controls of other kinds, for which the loop checks existence alone.
    struct Named {
        const char* name;
        QString text;
    } widgets[] = {{"UpdateData", QStringLiteral("Обновить")},
                   {"Button4", QStringLiteral("Просмотреть программу")},
                   {"RadioGroup1", QStringLiteral("Показывать")},
                   {"ComboBox1", {}},
                   {"DBGrid1", {}},
                   {"StatusBox", {}}};
    for (const auto& w : widgets) {
        // The lookup goes by object name through the whole tree of children, so a control may move
        // to another parent but may not be renamed.
        auto* found = form->findChild<QWidget*>(QString::fromLatin1(w.name));
        ASSERT_NE(found, nullptr) << w.name;
        if (auto* b = qobject_cast<QAbstractButton*>(found)) {
            EXPECT_EQ(WithoutMnemonic(b->text()), w.text) << w.name;
        } else if (auto* g = qobject_cast<QGroupBox*>(found)) {
            EXPECT_EQ(g->title(), w.text) << w.name;
        }
    }
    QStringList radios;
    // buttons() gives the order in which the buttons were added, while button(0) below looks up
    // the id 0. Ids that Qt assigns itself are negative, so the first choice needs its id set
    // explicitly.
    for (QAbstractButton* b : form->RadioGroup1Items->buttons())
        radios << b->text();
    EXPECT_EQ(radios, (QStringList{"Все программы", "Расписание", "Правки", "Анонсы"}));
    EXPECT_TRUE(form->RadioGroup1Items->button(0)->isChecked());
    EXPECT_EQ(form->DBGrid1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(form->DBGrid1->toolTip().startsWith(QStringLiteral("Нажав на ПРОГРАММЕ другую клавишу мышки")));
    QStringList headers;
    for (int c = 0; c < form->DBGrid1->model()->columnCount(); ++c)
        headers << form->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Дата сохранения", "Последнее действие", "Канал", "Вариант", "Тип", "Для", "Пояс",
                                    "Вложенный файл"}));
    // Column 2 is "Канал" in the header list above; inserting a column before it would shift this
    // width to another one.
    EXPECT_EQ(form->DBGrid1->columnWidth(2), 265);
    EXPECT_TRUE(form->StatusBox->font().bold());
    EXPECT_EQ(form->StatusBox->maxVisibleItems(), 15);

    EXPECT_EQ(MenuTexts(form->menuBar()->actions()),
              (QStringList{"Выгрузить отмеченные программы в файлы", "|", "Склейка по дням", "|", "Настройки", "XMLTV",
                           "Поиск"}));
    // These two are the "|" entries of the menu bar. They are ordinary items with a text, not Qt
    // separators, so they have to be disabled to keep the user from choosing them.
    EXPECT_FALSE(form->N7->isEnabled());
    EXPECT_FALSE(form->N8->isEnabled());
    EXPECT_EQ(MenuTexts(form->N2->actions()),
              (QStringList{"Формат сохранения документов", "Проверять новые программы каждые 5 минут",
                           "Автоматически адаптировать часовой пояс (платная услуга)", "Регистрация", "-",
                           "Удалить все программы. (Reset!)"}));
    EXPECT_EQ(MenuTexts(form->N3->actions()), (QStringList{"в формате TXT", "в формате RTF", "в формате DOS"}));
    EXPECT_EQ(MenuTexts(form->PopupMenu1->actions()),
              (QStringList{"Перечитать эту программу", "Обновить список", "Что изменилось"}));
    // Looks the actions up by object name instead of through the members, so it fails if an action
    // loses its name even though its pointer still works.
    for (const char* name :
         {"N5", "N7", "N1", "N8", "TXT1", "RTF1", "DOS1", "FindNewTv", "ShiftTime", "N4", "N9", "Reset1", "N6"})
        EXPECT_NE(form->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    // Intervals are in milliseconds: 1000 is one second, and 300000 is 5 × 60 × 1000, the five
    // minutes promised by the text of the menu item.
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(form->FindNewTvTimer1->interval(), 300000);

    // Both tables are counted from 1, so a day number from 1 (Monday) to 7 or a month number from
    // 1 to 12 is the index itself and slot 0 stays empty. The texts are Windows-1251 bytes, and
    // the months stand in the form used after a day number.
    EXPECT_EQ(form->DayName[1], "Понедельник"_w1251);
    EXPECT_EQ(form->DayName[7], "Воскресенье"_w1251);
    EXPECT_EQ(form->MonthName[5], "мая"_w1251);
    EXPECT_EQ(form->MonthName[12], "декабря"_w1251);
    EXPECT_TRUE(form->DayName[0].empty());
    EXPECT_TRUE(form->MonthName[0].empty());
}

TEST_F(MainWindowTest, EveryMenuItemAndButtonHasItsOwnMnemonic) {
    auto form = Make();
    // A letter has to be unique among the items reachable at the same time, not in the whole
    // window. "В" serves both the menu bar and the XMLTV menu, while "Прервать" takes its second
    // letter because "П" already belongs to "Просмотреть программу" beside it.
    ExpectMnemonics(form.get(), {
                                    // the buttons and the menu bar: one set of Alt+letters
                                    {"UpdateData", "&Обновить"},
                                    {"Button4", "&Просмотреть программу"},
                                    {"StopSync", "П&рервать"},
                                    {"N5", "&Выгрузить отмеченные программы в файлы"},
                                    {"N7", "|"},
                                    {"N1", "&Склейка по дням"},
                                    {"N8", "|"},
                                    {"N2", "&Настройки"},
                                    {"Xmltv1", "&XMLTV"},
                                    // "Настройки"
                                    {"N3", "&Формат сохранения документов"},
                                    {"FindNewTv", "&Проверять новые программы каждые 5 минут"},
                                    {"ShiftTime", "&Автоматически адаптировать часовой пояс (платная услуга)"},
                                    {"N4", "&Регистрация"},
                                    {"Reset1", "&Удалить все программы. (Reset!)"},
                                    // "Формат сохранения документов"
                                    {"TXT1", "в формате &TXT"},
                                    {"RTF1", "в формате &RTF"},
                                    {"DOS1", "в формате &DOS"},
                                    // "XMLTV"
                                    {"XmltvExport1", "&Выгрузить отмеченные программы в файл XMLTV"},
                                    {"XmltvImport1", "&Загрузить программы из файла XMLTV"},
                                    // the list's pop-up menu
                                    {"N6", "&Перечитать эту программу"},
                                });
    // The texts that show a caption elsewhere keep it without its mark.
    EXPECT_FALSE(form->windowTitle().contains(u'&'));
}

TEST_F(MainWindowTest, AltAndTheUnderlinedLetterPressesItsButton) {
    auto form = Make();
    form->show();
    form->activateWindow();
    // Shortcuts reach the active window, so the test stops here if the window cannot be activated;
    // the key presses below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->DBGrid1->setFocus(); // as at the start: the list has the keys
    // A mnemonic presses its button for a moment, as a click does; the click comes when the button is let go.
    AltClick(form.get(), u'Р');
    // Since the click follows the key press with a delay, an immediate check would find zero runs
    // even if the wrong button had been pressed. The wait gives such a click time to arrive.
    QTest::qWait(300);
    EXPECT_EQ(form->runs, 0) << "Alt+Р is the hidden \"Прервать\"'s, not \"Обновить\"'s";
    AltClick(form.get(), u'О');
    // Polls while events are processed and returns as soon as the count fits, so the delayed click
    // needs no fixed pause here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->runs == 1; })) << form->runs;
    form->StatusBox->setFocus();
    // Sends the small letter this time, where the press above used the capital: the mnemonic must
    // work with both.
    AltClick(form->StatusBox, u'о'); // wherever the focus is
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->runs == 2; })) << form->runs;
    form->close();
}

TEST_F(MainWindowTest, TabWalksTheWindowAsItReads) {
    auto form = Make();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Gives the walk a fixed starting point, so the expected list can begin with this button.
    form->UpdateData->setFocus();
    // "Прервать" is hidden between synchronisations and the menu bar is Alt's, so Tab passes them over.
    EXPECT_EQ(TabWalk(form.get(), [&] { form->focusNextChild(); }),
              (QStringList{"UpdateData", "Button4", "Все программы", "ComboBox1", "DBGrid1", "StatusBox"}));
    form->close();
}

TEST_F(MainWindowTest, EveryValueIsReadAndTheWindowsOwnAreWrittenBack) {
    const std::string credential = net::CredentialString(1234, "пароль"_w1251);
    // The account is stored in two layers: the credential is encoded with addends, then the result
    // is protected. The seed makes the test's addends repeatable; decoding does not need to be
    // told it.
    Settings::WriteText("UserID", platform::Protect(net::EncodeUserId(credential, net::SeededAddends(7))));
    Settings::WriteText("ProksyHost", "proxy.example.ru");
    Settings::WriteText("ProksyPort", "3128");
    Settings::WriteText("ProksyUser", "иван"_w1251);
    // \xE5 is a byte above 127, so the password also shows that such bytes survive protecting and
    // reading. The escape ends before the t because t is not a hexadecimal digit.
    Settings::WriteText("ProksyPassword", platform::Protect("s3cr\xE5t"));
    // The format is kept as text although it is a number, unlike the two switches below, which are
    // written as integers. "1" must select RTF.
    Settings::WriteText("FileFormat", "1");
    Settings::WriteInt("ShiftTimeAuto", 0);
    Settings::WriteInt("FindNewTv", 1);

    auto form = Make();
    EXPECT_EQ(form->Http->Login, credential);
    EXPECT_EQ(form->Http->ProxyHost, "proxy.example.ru");
    EXPECT_EQ(form->Http->ProxyPort, "3128");
    EXPECT_EQ(form->Http->ProxyUser, "иван"_w1251);
    EXPECT_EQ(form->Http->ProxyPassword, "s3cr\xE5t");
    EXPECT_EQ(form->FileFormat, 1);
    EXPECT_TRUE(form->RTF1->isChecked());
    EXPECT_FALSE(form->ShiftTime->isChecked());
    EXPECT_TRUE(form->FindNewTv->isChecked());
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->FindNewTvTimer1->isActive());

    // Keeps the stored text itself, not the decoded account, so that the comparison after closing
    // also notices a rewrite that encodes the same account differently.
    const std::string storedUserId = *Settings::ReadText("UserID");
    form->DOS1->trigger();
    form->ShiftTime->trigger();
    // Closing is what writes the window's values back, so the settings are read after it. The two
    // triggers change the format from 1 to 2 and switch the time shift from 0 to 1, while
    // FindNewTv must come back untouched.
    form->close();
    EXPECT_EQ(Settings::ReadText("FileFormat"), "2");
    EXPECT_EQ(Settings::ReadInt("ShiftTimeAuto"), 1);
    EXPECT_EQ(Settings::ReadInt("FindNewTv"), 1);
    EXPECT_EQ(Settings::ReadText("UserID"), storedUserId); // the account values are the dialog's alone
    EXPECT_EQ(Settings::ReadText("ProksyHost"), "proxy.example.ru");
}

TEST_F(MainWindowTest, AbsentValuesTakeTheirDefaults) {
    Settings::CreateKey();
    auto form = Make();
    EXPECT_EQ(form->Http->Login, "");
    EXPECT_EQ(form->Http->ProxyHost, "");
    EXPECT_EQ(form->Http->ProxyPassword, "");
    EXPECT_EQ(form->FileFormat, 0);
    EXPECT_TRUE(form->TXT1->isChecked());
    // The two switches have opposite defaults: without a stored value the time shift is on and the
    // periodic check is off.
    EXPECT_TRUE(form->ShiftTime->isChecked());
    EXPECT_FALSE(form->FindNewTv->isChecked()); // although checked at design
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_FALSE(form->FindNewTvTimer1->isActive());
}

TEST_F(MainWindowTest, FileFormatValues) {
    // An unknown number is kept, not corrected: "7" leaves FileFormat at 7, checks TXT and is
    // written back as "7", so the value saved comes from the field and not from the checked item.
    // An empty text reads as 0 and is written back as "0".
    struct Case {
        const char* stored;
        int format;
        const char* checked; // the format item checked after construction
        const char* written;
    } cases[] = {{"2", 2, "DOS1", "2"}, {"0", 0, "TXT1", "0"}, {"", 0, "TXT1", "0"}, {"7", 7, "TXT1", "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Settings::WriteText("FileFormat", c.stored);
        // The form is made inside the loop because the stored value is read during construction;
        // an existing window would not notice the new text.
        auto form = Make();
        EXPECT_EQ(form->FileFormat, c.format);
        EXPECT_EQ(form->FormatGroup->checkedAction()->objectName().toStdString(), c.checked);
        form->close();
        EXPECT_EQ(Settings::ReadText("FileFormat"), c.written);
    }
    // A value that is not a number ends the construction with the conversion error.
    Settings::WriteText("FileFormat", "abc");
    try {
        Make();
        // ADD_FAILURE records the failure without throwing, so it cannot be mistaken for the error
        // expected in the handler below.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST_F(MainWindowTest, KeyDeletedWhileRunningIsNotCreatedAgainAtClose) {
    Settings::CreateKey();
    auto form = Make();
    form->show();
    ASSERT_TRUE(Settings::DeleteKey());
    // Closing normally saves the format and the switches. With the key gone it must skip that,
    // because the settings would otherwise reappear after they were removed, yet it still has to
    // detach the database.
    form->close();
    EXPECT_FALSE(Settings::KeyExists());
    EXPECT_FALSE(form->IBDatabase1().Attached());
}

TEST_F(MainWindowTest, FormatMenuChecksOneItemAndSetsFileFormat) {
    Settings::CreateKey();
    auto form = Make();
    // The order visits each format and returns to DOS, so a choice that works once but not after
    // another item was checked would be noticed. TXT is 0, RTF is 1 and DOS is 2.
    struct Case {
        QAction* item;
        int format;
    } cases[] = {{form->RTF1, 1}, {form->DOS1, 2}, {form->TXT1, 0}, {form->DOS1, 2}};
    for (const auto& c : cases) {
        c.item->trigger();
        EXPECT_EQ(form->FileFormat, c.format);
        EXPECT_EQ(form->FormatGroup->checkedAction(), c.item);
    }
}

TEST_F(MainWindowTest, FindNewTvTogglesTheTimerAndSaysSo) {
    Settings::CreateKey();
    auto form = Make();
    // Relies on the switch being off when nothing is stored; otherwise the first trigger would
    // turn the checks off and the two messages would come in the opposite order.
    ASSERT_FALSE(form->FindNewTvTimer1->isActive());
    form->FindNewTv->trigger();
    EXPECT_TRUE(form->FindNewTv->isChecked());
    EXPECT_TRUE(form->FindNewTvTimer1->isActive());
    form->FindNewTv->trigger();
    EXPECT_FALSE(form->FindNewTv->isChecked());
    EXPECT_FALSE(form->FindNewTvTimer1->isActive());
    // Each recorded message has the form "caption|text", in the order shown, so this one
    // comparison also proves that no further message appeared.
    EXPECT_EQ(ShownTexts(),
              (std::vector<QString>{"Orlamo|Автообновление включено.", "Orlamo|Автообновление отключено."}));
}

TEST_F(MainWindowTest, AutomaticCheckPausesItsTimerAndHonoursAClickMadeMeanwhile) {
    Settings::WriteInt("FindNewTv", 1);
    auto form = Make();
    bool pausedDuringRun = false;
    // Samples the timer from inside the run, since the handler starts it again before returning
    // and a check afterwards could not see the pause.
    form->during = [&] { pausedDuringRun = !form->FindNewTvTimer1->isActive(); };
    // Calls the handler directly instead of waiting five minutes for the timer to fire.
    form->FindNewTvTimer1Timer();
    EXPECT_EQ(form->runs, 1);
    EXPECT_TRUE(pausedDuringRun);
    EXPECT_TRUE(form->FindNewTvTimer1->isActive());

    // The user switches the checks off while one runs (the synchronisation lets clicks through): they stay off.
    form->during = [&] { form->FindNewTv->trigger(); };
    // The switch is still on when this run begins and off when it ends. The handler therefore has
    // to decide about restarting from the state after the run; a decision remembered from its
    // start would turn the timer on again.
    form->FindNewTvTimer1Timer();
    EXPECT_FALSE(form->FindNewTv->isChecked());
    EXPECT_FALSE(form->FindNewTvTimer1->isActive());
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|Автообновление отключено."});
}

TEST_F(MainWindowTest, StartUpOfferAsksOnceAndYesSynchronises) {
    Settings::CreateKey();
    auto form = Make();
    // The timer fires by itself once the event loop runs, and only once.
    QTRY_COMPARE_WITH_TIMEOUT(ui::Messages::Shown().size(), size_t(1), 5000);
    const ui::ShownMessage& m = ui::Messages::Shown().front();
    EXPECT_EQ(m.caption, QStringLiteral("Обновление данных"));
    EXPECT_EQ(m.text, QStringLiteral("Проверить наличие и загрузить все новые поступления\n(процедура займет больше "
                                     "времени при низкоскоростном Интернет)?"));
    EXPECT_EQ(m.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(m.icon, ui::Icon::Question);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->runs, 0); // answered No
    // Longer than the one-second interval, so a timer that went on repeating would have asked a
    // second time by now.
    QTest::qWait(1300);
    EXPECT_EQ(ui::Messages::Shown().size(), 1u);

    // The answer has to be queued before the question is asked. The handler is then called
    // directly, as its timer has already stopped.
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    form->Timer1Timer();
    EXPECT_EQ(form->runs, 1);
}

// Tests are built without the maker's key: this build must say in its caption that it is no official one.
TEST_F(MainWindowTest, UnofficialBuildSaysSoInItsCaption) {
    if (!platform::IsUnofficialBuild()) GTEST_SKIP() << "this build trusts the maker's key";
    Settings::CreateKey();
    auto form = Make();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Телепрограммы v. 20.0 | (неофициальная сборка)"));
    form->Http->Host = "tv2.orlamo.ru";
    // The caption is built from the host at the moment of this call; changing Http->Host alone
    // does not update it.
    form->SetSyncCaption();
    EXPECT_EQ(
        form->windowTitle(),
        QStringLiteral("Телепрограммы v. 20.0 | Используется сервер: tv2.orlamo.ru порт 80. (неофициальная сборка)"));
}

TEST_F(MainWindowTest, StatusLogAndSyncCaption) {
    Settings::CreateKey();
    auto form = Make();
    form->AddStatusLine("Запрос списка."_w1251);
    form->AddStatusLine("2) line");
    EXPECT_EQ(form->StatusBox->count(), 2);
    // The newest line is the selected one, so the closed box shows the latest status: after two
    // lines the index is 1.
    EXPECT_EQ(form->StatusBox->currentIndex(), 1);
    EXPECT_EQ(form->StatusBox->itemText(0), QStringLiteral("Запрос списка."));

    // The caption names the host as configured, port and all, and always says port 80.
    form->Http->Host = "127.0.0.1:8080";
    form->SetSyncCaption();
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Телепрограммы v. 20.0 | Используется сервер: 127.0.0.1:8080 порт 80.") + BuildMark());

    // What the exchange tells the user goes through the message layer; its status lines into the log.
    ui::WindowUi windowUi(form.get(), [&](std::string_view line) { form->AddStatusLine(line); });
    windowUi.StatusLine("3) ок"_w1251);
    EXPECT_EQ(form->StatusBox->currentText(), QStringLiteral("3) ок"));
    // The text comes first and the caption second, while the recorded form puts the caption first;
    // hence "Сообщение|Ошибка" below.
    windowUi.Tell("Ошибка"_w1251, "Сообщение"_w1251);
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    // The queued answer serves one question. The same question asked again therefore falls back to
    // its default.
    EXPECT_TRUE(windowUi.AskYesNo("?", "Q"));
    EXPECT_FALSE(windowUi.AskYesNo("?", "Q")); // no answer queued: the default No
    EXPECT_EQ(ShownTexts().front(), QStringLiteral("Сообщение|Ошибка"));
}

TEST_F(MainWindowTest, ServerIsPickedFromTheInstallationSettingsByTheClock) {
    Settings::CreateKey();
    // The settings are read first and just the two hosts are changed, so the other installation
    // values are written back as they were.
    platform::InstallationSettings inst = platform::ReadInstallationSettings(ExeDir());
    inst.primaryHost = "primary.test:8001";
    inst.backupHost = "backup.test";
    platform::WriteInstallationSettings(ExeDir(), inst);
    std::set<std::string> hosts;
    // Ten neighbouring seconds are tried because one moment shows just one choice. Both hosts must
    // turn up among them, and a set ignores how often or in which order.
    for (int seconds = 1; seconds <= 10; ++seconds) {
        // A clock that stands still lets both windows of a pass be built in the same second. It is
        // declared before the scope object that uses it, so it outlives that object.
        platform::ManualClock clock(1'700'000'000 + seconds);
        platform::ScopedClock scoped(clock);
        auto first = Make();
        const std::string host = first->Http->Host;
        // Destroys the first window before the second is built, so the two do not exist at the
        // same time.
        first.reset();
        EXPECT_EQ(Make()->Http->Host, host) << "the same second picks the same server";
        hosts.insert(host);
    }
    EXPECT_EQ(hosts, (std::set<std::string>{"primary.test:8001", "backup.test"}));
}

TEST_F(MainWindowTest, ShowStartsTheStoreAndResetEmptiesIt) {
    Settings::CreateKey();
    auto form = Make();
    form->show();
    // The statements below work directly in the form's own transaction, so it has to be active
    // once the window is shown.
    EXPECT_TRUE(form->IBDatabase1().Attached());
    EXPECT_TRUE(form->IBTransaction1().Active());
    store::Exec(form->IBTransaction1(),
                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (1, '01.02.2024', 'X', 'R')");
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    form->Reset1->trigger();
    EXPECT_EQ(store::Query(form->IBTransaction1(), "select count(*) from PROGRAM").at(0)[0].AsInt(), 0);
    EXPECT_EQ(ui::Messages::Shown().size(), 1u) << "asked first";
    // The spy has to exist before close(), because it records just the signals emitted after it
    // was connected.
    QSignalSpy closed(form.get(), &TForm1::Closed);
    form->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->IBDatabase1().Attached());
}

TEST_F(MainWindowTest, ResetAsksFirstNamingWhatGoesAndNoKeepsEverything) {
    Settings::CreateKey();
    auto form = Make();
    form->show();
    store::Transaction& tx = form->IBTransaction1();
    // Counts in the desk's own transaction, so it sees changes that are not committed yet. The
    // check after the rollback is what tells pending changes from committed ones.
    auto count = [&tx](const char* table) {
        return store::Query(tx, std::string("select count(*) from ") + table).at(0)[0].AsInt();
    };
    const QString kNoImported = QStringLiteral("Удалить все программы|Удалить все программы из базы?\n\n"
                                               "Будет удалено программ: 3.\n\n"
                                               "Правила сокращений и автозамены останутся.");
    // The first number is the total, imported programmes included: 3 from the service and 2
    // imported make 5. Without imported ones the line about them is left out altogether, as in the
    // text above.
    const QString kTwoImported = QStringLiteral("Удалить все программы|Удалить все программы из базы?\n\n"
                                                "Будет удалено программ: 5.\n"
                                                "Из них импортировано из файлов XMLTV: 2. Их нельзя загрузить с "
                                                "сервера снова.\n\n"
                                                "Правила сокращений и автозамены останутся.");
    struct Case {
        const char* name;
        bool filled;                      // the service's three programmes
        bool imported;                    // and two imported days
        std::optional<ui::Answer> answer; // none: the question's default
        bool deleted;
        // An empty question means that no box may appear. That is the case of the empty store,
        // where there is nothing to lose.
        QString question;
    } cases[] = {
        {"No keeps everything", true, true, ui::Answer::No, false, kTwoImported},
        {"the default is No", true, true, std::nullopt, false, kTwoImported},
        {"Yes deletes the imported days too", true, true, ui::Answer::Yes, true, kTwoImported},
        {"no imported days, none named", true, false, ui::Answer::Yes, true, kNoImported},
        {"an empty store is not asked about", false, false, std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        // A case answered with No leaves its programmes and its rule behind, so they are removed
        // before the next case fills the tables.
        store::Exec(tx, "delete from PROGRAM");
        store::Exec(tx, "delete from SOKR");
        if (c.filled) {
            // The service's programmes; a low key or the XMLTV mark alone is not an imported programme.
            store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT) values "
                            "(1450000000, '21.12.2015', 'A', 'R', 'XMLTV')");
            store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT) values "
                            "(1450000001, '21.12.2015', 'B', 'R', null)");
            store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT) values "
                            "(7, '21.12.2015', 'C', 'R', 'TV')");
            // A row in a second table, under the key of programme 7, shows that a confirmed reset
            // clears the programme's parts as well as its entry in PROGRAM.
            store::Exec(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (7, "
                            "'21.12.2015', '07:00', 'x', '', '', '')");
        }
        if (c.imported) {
            // These two combine a low key with the XMLTV mark, and so count as imported. Key
            // 1450000000 has just the mark and key 7 just the low key, so the question must say 2
            // and not 4.
            store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT) values "
                            "(11, '22.12.2015', 'D', 'R', 'XMLTV')");
            store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT) values "
                            "(12, '23.12.2015', 'D', 'R', 'XMLTV')");
        }
        store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('a', 1)");
        tx.Commit(); // what the desk holds, not work of this transaction
        tx.Start();
        const std::int64_t before = count("PROGRAM");
        // Rebuilds the list from the store, so that the row count afterwards tells whether the
        // reset also refreshed what the user sees.
        form->RadioGroup1Click();
        const int rowsBefore = form->IBDataSet1->RowCount();
        ui::Messages::ClearShown();
        // With no answer in the case nothing is queued, and the question has to fall back on its
        // own default.
        if (c.answer) ui::Messages::SetNextAnswer(*c.answer);
        form->Reset1->trigger();
        EXPECT_EQ(ShownTexts(), c.question.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.question})
            << c.name;
        // The size is tested again because a failed EXPECT above does not stop the test, and
        // indexing an empty list would.
        if (!c.question.isEmpty() && ui::Messages::Shown().size() == 1) {
            EXPECT_EQ(ui::Messages::Shown()[0].buttons, ui::Buttons::YesNo) << c.name;
            EXPECT_EQ(ui::Messages::Shown()[0].defaultButton, ui::Answer::No) << c.name;
        }
        EXPECT_EQ(count("PROGRAM"), c.deleted ? 0 : before) << c.name;
        EXPECT_EQ(count("P"), c.deleted ? 0 : 1) << c.name;
        EXPECT_EQ(count("SOKR"), 1) << c.name << ": the rules stay";
        EXPECT_EQ(form->IBDataSet1->RowCount(), c.deleted ? 0 : rowsBefore) << c.name;
        // Yes is committed at once; No leaves nothing pending in the desk's transaction either.
        tx.Rollback();
        tx.Start();
        // Counted again after the rollback: a deletion that was still pending would have been
        // undone, and the rows would be back.
        EXPECT_EQ(count("PROGRAM"), c.deleted ? 0 : before) << c.name;
    }
}

TEST_F(MainWindowTest, ResetQuestionsEnterIsNo) {
    // The real box, as the user meets it: Enter presses "Нет".
    Settings::CreateKey();
    auto form = Make();
    form->show();
    store::Transaction& tx = form->IBTransaction1();
    store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (1, '01.02.2024', 'X', 'R')");
    tx.Commit();
    tx.Start();
    // Leaves the recording mode, so the question opens a real modal box and its default button can
    // be tried with the keyboard.
    ui::Messages::SetHookMode(false);
    QString defaultText;
    bool answered = false;
    // Has to be queued before the trigger, which does not return while the box is open. The timer
    // then fires from the box's own event loop.
    QTimer::singleShot(0, form.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no message box is open, the flag stays false and the check below reports it.
        if (!box) return;
        if (box->defaultButton()) defaultText = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
        answered = true;
    });
    form->Reset1->trigger();
    // Returns to recording, because a later message in real mode would wait for a user who is not
    // there.
    ui::Messages::SetHookMode(true);
    EXPECT_TRUE(answered);
    EXPECT_EQ(defaultText, QStringLiteral("Нет"));
    EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM").at(0)[0].AsInt(), 1);
}

TEST_F(MainWindowTest, RegistrationShowsTheStoredAccountAndSavingEndsTheProgram) {
    Settings::WriteText(
        "UserID", platform::Protect(net::EncodeUserId(net::CredentialString(4321, "old pass"), net::SeededAddends(1))));
    Settings::WriteText("ProksyHost", "10.0.0.1");
    Settings::WriteText("ProksyPort", "8080");
    Settings::WriteText("ProksyPassword", platform::Protect("proxy-secret"));
    auto form = Make();
    // Stops the start-up question, which could otherwise come up while the dialog runs its event
    // loop.
    form->Timer1->stop();
    TProgInstall dialog;
    // The account dialog is the one peer this test needs; the other four are null.
    form->Attach(app::MainWindowPeers{nullptr, nullptr, nullptr, nullptr, &dialog});
    form->show();

    QString shownLogin, shownPassword, shownProxy, shownProxyPassword;
    bool proxyTicked = false;
    // Runs inside the dialog's own event loop, after N4 has opened it. The fields are copied out
    // here and checked later, before the new password and the saving change them.
    QTimer::singleShot(0, [&] {
        shownLogin = dialog.EdtLogin->text();
        shownPassword = dialog.EdtPassword->text();
        shownProxy = dialog.Edit2->text() + ":" + dialog.Edit3->text();
        shownProxyPassword = dialog.Edit5->text();
        // A stored proxy has to tick the box and also enable its fields, so both are required.
        proxyTicked = dialog.cbProxy->isChecked() && dialog.Edit2->isEnabled();
        dialog.EdtPassword->setText(QStringLiteral("new pass"));
        QTest::keyClick(dialog.EdtPassword, Qt::Key_Return); // Enter saves, as "Сохранить"
    });
    QSignalSpy closed(form.get(), &TForm1::Closed);
    form->N4->trigger();

    EXPECT_EQ(shownLogin, QStringLiteral("tv4321"));
    // The stored password is not put into its field, unlike the proxy password, which is shown in
    // its own.
    EXPECT_EQ(shownPassword, QString());
    EXPECT_EQ(shownProxy, QStringLiteral("10.0.0.1:8080"));
    EXPECT_EQ(shownProxyPassword, QStringLiteral("proxy-secret"));
    EXPECT_TRUE(proxyTicked);
    EXPECT_EQ(closed.count(), 1); // saving ends the program through the main window's closing
    // The number 4321 is kept and just the password is new. Decoding the stored value checks this
    // without depending on the addends chosen while saving.
    EXPECT_EQ(net::DecodeUserId(platform::Unprotect(*Settings::ReadText("UserID"))),
              net::CredentialString(4321, "new pass"));
    for (const QString& shown : ShownTexts())
        EXPECT_FALSE(shown.contains(QStringLiteral("proxy-secret"))) << shown.toStdString();
}

TEST_F(MainWindowTest, ARereadKeepsToItsProgrammeWhileItsServerMessageIsOpen) {
    // Programme 2 is re-read; its reply carries a server message, and while that box is open the 5-minute tick
    // comes (programme 3 is still announced, so a synchronisation would fetch it) and the list is rebuilt.
    struct Case {
        const char* name;
        // Both changes move what stands in row 1, where programme 2 was selected. Adding key 4
        // gives 4, 3, 2, 1, so row 1 becomes programme 3; deleting key 2 gives 3, 1, so it becomes
        // programme 1. A re-read that remembered the row and not the key would mark the wrong
        // programme.
        const char* changeMeanwhile; // run in the store before the rebuild
        bool rowRemains;
    } cases[] = {
        {"a programme added before it in the list",
         "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, "
         "TYPES, STATUS) values (4, '05.01.2024', 'C4', 'R', 'TXT', 'x')",
         true},
        {"the programme deleted", "delete from PROGRAM where DATEKEY = 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir programDir;
        const std::string exeDir = programDir.path().string() + "/";
        // Answers by request: anything but a programme request gets an empty payload, programme 2
        // gets a message in front of its text, and any other programme gets the text of 3. If that
        // last text reached the store, programme 3 would have been fetched.
        orlamo::testing::LoopbackServer server([](const std::string& request) {
            const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
            const std::string open(net::kPayloadOpen), close(net::kPayloadClose);
            if (request.find("/getprogram.php") == std::string::npos)
                return orlamo::testing::CannedAnswer{ok + open + close};
            // Matches the form field with its blank line and the line end after the value, so a
            // key that merely begins with 2 does not fit.
            const bool second = request.find("name=\"dkey\"\r\n\r\n2\r\n") != std::string::npos;
            return orlamo::testing::CannedAnswer{second ? ok + "MsG>Note<MsG" + open + "text of 2" + close
                                                        : ok + open + "text of 3" + close};
        });
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        platform::InstallationSettings installation = platform::ReadInstallationSettings(exeDir);
        // Both hosts point to the local server, so it does not matter which of them the clock
        // picks.
        installation.primaryHost = installation.backupHost = host;
        platform::WriteInstallationSettings(exeDir, installation);
        Settings::WriteInt("FindNewTv", 0);

        // Uses the real window, not the counting one, because the real synchronisation has to be
        // the one that declines to start.
        auto form = std::make_unique<TForm1>(exeDir);
        form->Timer1->stop();
        form->show();
        store::Transaction& tx = form->IBTransaction1();
        // Programmes 1 and 2 have a status and a text, while 3 has neither: it is known but not
        // loaded, which is what a synchronisation would look for.
        for (const char* sql : {"insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS, TEXT) "
                                "values (1, '05.01.2024', 'C1', 'R', 'TXT', 'x', 'text of 1')",
                                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, STATUS, TEXT) "
                                "values (2, '05.01.2024', 'C2', 'R', 'TXT', 'x', 'old text of 2')",
                                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) "
                                "values (3, '05.01.2024', 'C3', 'R', 'TXT')",
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('a', 1)",
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('b', 2)",
                                "insert into SOKR (FIND_TYPE, PRIOR) values ('c', 3)"})
            store::Exec(tx, sql);
        form->RadioGroup1Click();
        ASSERT_EQ(form->IBDataSet1->RowCount(), 3);
        form->DBGrid1->setCurrentIndex(form->IBDataSet1->index(1, 0)); // keys descending: 3, 2, 1
        ASSERT_EQ(form->IBDataSet1->Row(1).dateKey, 2);

        int shownMeanwhile = 0;
        // Runs while the server message counts as open, so the re-read is still in progress. The
        // order matters: the tick comes first, then the store changes, and the rebuild makes the
        // list show that change before the re-read goes on.
        ui::Messages::SetWhileShown([&](const ui::ShownMessage&) {
            ++shownMeanwhile;
            form->FindNewTvTimer1Timer();
            store::Exec(tx, c.changeMeanwhile);
            form->RadioGroup1Click();
        });
        form->N6->trigger();
        // The step refers to variables of this pass, so it is removed before they go out of scope.
        ui::Messages::SetWhileShown(nullptr);

        EXPECT_EQ(shownMeanwhile, 1);
        EXPECT_EQ(ShownTexts(), std::vector<QString>{"Сообщение|Note"}) << "no other message, no error";
        // The one request is the re-read itself; a synchronisation started by the tick would have
        // added at least one more.
        EXPECT_EQ(server.Requests().size(), 1u) << "the tick's synchronisation asked nothing";
        // The re-read stored its own programme's content; programme 3 is still announced.
        const auto stored = list::ReadRow(tx, 2);
        // A programme deleted meanwhile must stay deleted: storing the reply may not create its
        // row again.
        ASSERT_EQ(stored.has_value(), c.rowRemains);
        if (stored) {
            EXPECT_EQ(stored->text, std::string("text of 2"));
        }
        // Programme 3 exists in both cases, so the result can be used without testing it. Its
        // status and text must still be null.
        EXPECT_EQ(list::ReadRow(tx, 3)->status, std::nullopt);
        EXPECT_EQ(list::ReadRow(tx, 3)->text, std::nullopt);
        // Only the programme's own row, wherever it is now, shows the re-read.
        for (int row = 0; row < form->IBDataSet1->RowCount(); ++row) {
            const list::ProgramRow& r = form->IBDataSet1->Row(row);
            const std::string shown = form->IBDataSet1->index(row, list::kColStatus).data().toString().toStdString();
            if (r.dateKey == 2)
                EXPECT_EQ(shown, "Повторно загружено!");
            else
                EXPECT_NE(shown, "Повторно загружено!") << r.dateKey;
        }
        form->close();
        // Empties the record, since the next pass expects its own message to be the only one.
        ui::Messages::ClearShown();
    }
}
