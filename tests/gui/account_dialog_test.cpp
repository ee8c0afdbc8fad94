// TProgInstall: what it shows when opened, the save checks and their messages, the stored "UserID" and proxy
// values, and its two modes (from the menu, and as the only window of the first start).
#include "app/account_dialog.h"
#include "gui_fixture.h"
#include "keyboard_support.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QSignalSpy>

using namespace orlamo;
using namespace orlamo::testing;
using platform::Settings;

namespace {

// Members are built in this order and destroyed in reverse: http is made from nullUi, and the
// dialog, which is handed a pointer to http through SetHttp, is gone before either of them.
class AccountDialogTest : public GuiTest {
protected:
    // Sets the two account fields only. Call it after show(), which refills the login from the
    // exchange object and would overwrite what was typed.
    void Fill(const QString& login, const QString& password) {
        dialog.EdtLogin->setText(login);
        dialog.EdtPassword->setText(password);
    }
    NullUi nullUi;
    net::TConnectHTTP http{nullUi};
    TProgInstall dialog;
};

// Caption and text joined by a bar, the form in which ShownTexts() returns a message.
const QString kSaved = QStringLiteral("Регистрационные данные введены|Сейчас программа будет закрыта, откройте ее "
                                      "снова.\nЕсли данные, введенные Вами, были корректны,\nпрограмма подключится к "
                                      "серверу.");

// The dialog with Tab at hand.
class WalkedDialog : public TProgInstall {
public:
    using QWidget::focusNextChild;
};

} // namespace

TEST_F(AccountDialogTest, EveryButtonHasItsOwnMnemonic) {
    ExpectMnemonics(&dialog, {{"BtnSave", "&Сохранить"}, {"BtnClose", "&Закрыть"}});
}

// Disabled widgets are skipped by Tab, so the four proxy edits join the walk, between the check
// box and the save button, only once the box is ticked.
TEST_F(AccountDialogTest, TabWalksTheAccountThenTheProxyThenTheButtons) {
    struct Case {
        bool proxy;
        QStringList walked;
    } cases[] = {
        {false, {"EdtLogin", "EdtPassword", "cbProxy", "BtnSave", "BtnClose"}}, // the proxy fields are off
        {true, {"EdtLogin", "EdtPassword", "cbProxy", "Edit2", "Edit3", "Edit4", "Edit5", "BtnSave", "BtnClose"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that neither the tick nor the focus carries over from the
        // one before.
        WalkedDialog walked;
        walked.show();
        walked.activateWindow();
        // Keyboard focus is only given within an active window, so the walk would be meaningless
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&walked));
        if (c.proxy) walked.cbProxy->click();
        // The walk starts from the login field, whatever had the focus after showing the dialog
        // and clicking the box.
        walked.EdtLogin->setFocus();
        EXPECT_EQ(TabWalk(&walked, [&] { walked.focusNextChild(); }), c.walked) << "proxy " << c.proxy;
        walked.hide();
    }
}

TEST_F(AccountDialogTest, ControlsAndHints) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Регистрационные данные"));
    struct Label {
        QLabel* label;
        const char* text;
    } labels[] = {{dialog.LblLogin, "Логин:"}, {dialog.LblPassword, "Пароль:"},  {dialog.Label2, "Адрес прокси:"},
                  {dialog.Label3, "Порт:"},    {dialog.Label4, "Пользователь:"}, {dialog.Label5, "Пароль:"}};
    for (const auto& l : labels)
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
    EXPECT_EQ(dialog.cbProxy->text(), QStringLiteral("Использовать прокси-сервер"));
    EXPECT_EQ(dialog.cbProxy->toolTip(),
              QStringLiteral("Введите только если в вашей организации используется прокси-сервер"));
    EXPECT_EQ(dialog.Edit3->toolTip(), QStringLiteral("Например: 8080"));
    // The button texts carry an ampersand for their mnemonic, which has a test of its own, so it
    // is taken out before comparing.
    EXPECT_EQ(WithoutMnemonic(dialog.BtnSave->text()), QStringLiteral("Сохранить"));
    EXPECT_EQ(WithoutMnemonic(dialog.BtnClose->text()), QStringLiteral("Закрыть"));
    EXPECT_EQ(dialog.EdtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Edit5->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.GBoxProxy->isEnabled());

    // Ticking the box enables exactly the proxy group, its edits and labels; unticking disables them again.
    for (bool on : {true, false}) {
        // Each click toggles the box, which starts unticked: the first pass turns the group on and
        // the second turns it off again.
        dialog.cbProxy->click();
        for (QWidget* w :
             std::initializer_list<QWidget*>{dialog.GBoxProxy, dialog.Label2, dialog.Edit2, dialog.Label3, dialog.Edit3,
                                             dialog.Label4, dialog.Edit4, dialog.Label5, dialog.Edit5})
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
        // The account fields lie outside the proxy group and must stay usable in both states.
        EXPECT_TRUE(dialog.EdtLogin->isEnabled());
    }
}

// Empty fields are reported before the form of the login is judged. An accepted login is a
// lowercase "tv" and four digits, but tv0001 shows that this form alone is not enough.
TEST_F(AccountDialogTest, SaveRefusesBadInputAndWritesNothing) {
    struct Case {
        const char* login;
        const char* password;
        QString message;
    } cases[] = {{"", "secret", "Укажите свой логин и пароль!"},
                 {"tv1234", "", "Укажите свой логин и пароль!"},
                 {"", "", "Укажите свой логин и пароль!"},
                 {"TV1234", "secret", "Логин указан неправильно!"},
                 {"Tv1234", "secret", "Логин указан неправильно!"},
                 {"tv123", "secret", "Логин указан неправильно!"},
                 {"tv12345", "secret", "Логин указан неправильно!"},
                 {"tv12a4", "secret", "Логин указан неправильно!"},
                 {"tv 123", "secret", "Логин указан неправильно!"},
                 {"tv0001", "secret", "Логин указан неправильно!"}, // with the offset not five digits
                 {"ab1234", "secret", "Логин указан неправильно!"}};
    dialog.SetHttp(&http);
    dialog.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        // Shown messages accumulate, and each case expects exactly one.
        ui::Messages::ClearShown();
        // Gives a refused save something it could wrongly write: the settings key must still not
        // exist at the end, so the checks have to come before the first write, proxy values
        // included.
        dialog.Edit5->setText(QStringLiteral("proxy-secret"));
        // The focus starts elsewhere, so finding it on the login field afterwards is the work of
        // the refusal.
        dialog.EdtPassword->setFocus();
        Fill(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        dialog.BtnSave->click();
        EXPECT_EQ(ShownTexts(), std::vector<QString>{"Orlamo|" + c.message});
        EXPECT_EQ(dialog.focusWidget(), dialog.EdtLogin);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.ExitOnClose());
        EXPECT_FALSE(Settings::KeyExists());
    }
}

TEST_F(AccountDialogTest, TwoSavesStoreDifferentUserIdsOfOneCredential) {
    const QString password = QStringLiteral("пароль12"); // eight characters, Cyrillic ones negative as codes
    // In Windows-1251 each Cyrillic letter is one byte, so the password takes 8 bytes where UTF-8
    // would need 14. The login number accounts for the other 5 of the 13.
    const std::string credential = net::CredentialString(1234, "пароль12"_w1251);
    ASSERT_EQ(credential.size(), 13u);
    std::vector<std::string> userIds;
    // The time is the only input the test changes between the two saves; everything typed is the
    // same. Both stored IDs must decode to the same credential and yet differ from each other.
    for (std::int64_t seconds : {1'700'000'000, 1'700'000'001}) {
        platform::ManualClock clock(seconds);
        platform::ScopedClock scoped(clock);
        ui::Messages::ClearShown();
        // A new spy for each round, so its count starts at zero and one save must give exactly one
        // request to end.
        QSignalSpy ends(&dialog, &TProgInstall::ApplicationEndRequested);
        dialog.SetHttp(&http);
        dialog.show();
        // Typing follows show() because showing loads the login and proxy fields from http, which
        // holds no values in this test.
        Fill(QStringLiteral("tv1234"), password);
        dialog.Edit2->setText(QStringLiteral("proxy.local"));
        dialog.Edit3->setText(QStringLiteral("3128"));
        dialog.Edit4->setText(QStringLiteral("иван"));
        dialog.Edit5->setText(QStringLiteral("proxy-secret"));
        dialog.BtnSave->click();

        EXPECT_EQ(ShownTexts(), std::vector<QString>{kSaved});
        EXPECT_EQ(ui::Messages::Shown().front().icon, ui::Icon::None);
        EXPECT_TRUE(dialog.ExitOnClose());
        EXPECT_EQ(ends.count(), 1);
        EXPECT_FALSE(dialog.isVisible());

        const std::string stored = *Settings::ReadText("UserID");
        EXPECT_TRUE(platform::IsProtected(stored));
        // The ID is kept after unprotecting, so the final comparison is between the encoded IDs
        // themselves and not between their protected forms, which might differ on their own.
        userIds.push_back(platform::Unprotect(stored));
        EXPECT_EQ(net::DecodeUserId(userIds.back()), credential);
        // 26 separators are two for each of the 13 characters of the credential.
        EXPECT_EQ(std::count(userIds.back().begin(), userIds.back().end(), ';'), 26);

        // The proxy values are written as typed although the box is not ticked; the password only protected.
        EXPECT_FALSE(dialog.cbProxy->isChecked());
        EXPECT_EQ(Settings::ReadText("ProksyHost"), "proxy.local");
        EXPECT_EQ(Settings::ReadText("ProksyPort"), "3128");
        EXPECT_EQ(Settings::ReadText("ProksyUser"), "иван"_w1251);
        const std::string storedPassword = *Settings::ReadText("ProksyPassword");
        EXPECT_TRUE(platform::IsProtected(storedPassword));
        EXPECT_EQ(platform::Unprotect(storedPassword), "proxy-secret");
        // The raw file is searched, not the values read back, so a plain password left anywhere in
        // it would be found.
        const std::string file = ReadFile(Settings::FilePath());
        EXPECT_EQ(file.find("proxy-secret"), std::string::npos);
        EXPECT_EQ(file.find("secret"), std::string::npos);
    }
    EXPECT_NE(userIds[0], userIds[1]);
}

// The exchange object holds a credential string, not a login, so the dialog has to work back from
// it: the number 4321 is shown as tv4321. The login typed earlier is replaced, but the password is
// not filled from the credential.
TEST_F(AccountDialogTest, ShowReadsTheExchangeObject) {
    http.ProxyHost = "10.1.2.3";
    http.ProxyPort = "8080";
    http.ProxyUser = "user";
    http.ProxyPassword = "pw";
    http.Login = net::CredentialString(4321, "secret");
    dialog.SetHttp(&http);
    dialog.EdtLogin->setText(QStringLiteral("typed before"));
    dialog.EdtPassword->setText(QStringLiteral("kept"));
    dialog.show();
    EXPECT_EQ(dialog.EdtLogin->text(), QStringLiteral("tv4321"));
    EXPECT_EQ(dialog.EdtPassword->text(), QStringLiteral("kept")); // field texts stay between showings
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(dialog.Edit3->text(), QStringLiteral("8080"));
    EXPECT_EQ(dialog.Edit4->text(), QStringLiteral("user"));
    EXPECT_EQ(dialog.Edit5->text(), QStringLiteral("pw"));
    // No separate flag is set on http, so a proxy host that is not empty is what ticks the box,
    // and the tick in turn enables the fields.
    EXPECT_TRUE(dialog.cbProxy->isChecked());
    EXPECT_TRUE(dialog.Edit5->isEnabled());
    dialog.BtnClose->click();

    // No proxy host stored: the box stays unticked and the fields disabled; a login that is no number shows empty.
    net::TConnectHTTP plain{nullUi};
    plain.Login = "x1y2";
    // A second dialog is needed because the first one keeps its field texts and has its box ticked
    // already.
    TProgInstall fresh;
    fresh.SetHttp(&plain);
    fresh.show();
    EXPECT_FALSE(fresh.cbProxy->isChecked());
    EXPECT_FALSE(fresh.Edit2->isEnabled());
    EXPECT_EQ(fresh.EdtLogin->text(), QString());
}

// One dialog serves both cases, so the mode is set anew each time. Closing from the menu only
// hides the window; at first start it also asks for the program to end, as a successful save does
// in either mode.
TEST_F(AccountDialogTest, ClosingEndsTheProgramOnlyInFirstStartMode) {
    struct Case {
        const char* name;
        bool firstStart;
        bool ends;
    } cases[] = {{"from the menu", false, false}, {"first start", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy ends(&dialog, &TProgInstall::ApplicationEndRequested);
        dialog.SetFirstStart(c.firstStart);
        dialog.SetHttp(&http);
        dialog.show();
        // Valid input is typed and then abandoned, so the missing settings key shows that closing
        // does not save, and the empty message list that it does not ask.
        Fill(QStringLiteral("tv1234"), QStringLiteral("secret"));
        // The answer already depends on the mode before the window is closed.
        EXPECT_EQ(dialog.ExitOnClose(), c.ends);
        dialog.BtnClose->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ends.count(), c.ends ? 1 : 0);
        EXPECT_FALSE(Settings::KeyExists());
        EXPECT_TRUE(ui::Messages::Shown().empty());
    }
}
