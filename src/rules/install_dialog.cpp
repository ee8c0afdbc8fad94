// TProgInstall: showing the stored account, the save checks, coding and storing the values, and the two modes.
// The proxy password is only ever held in its masked field and stored protected: it goes into no message, status
// line or log.
#include "rules/install_dialog.h"

#include "net/connect_http.h"
#include "net/credentials.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "ui/messages.h"
#include "ui/text_codec.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orlamo {

namespace {

// Lets the user enter the account and proxy values and writes them to the program's settings.
// Opening the dialog fills the fields from the connection object, if there is one; saving checks
// the login and password, codes them, stores everything and tells the user to start the program
// again. The saved values are not passed to the connection object here. Every way of closing ends
// in done(), which asks for the program's end when exitOnClose_ is set, either by a first start or
// by a save.
const QString kApplicationTitle = QStringLiteral("Orlamo");

// Only the display is masked; text() still returns what was typed.
QLineEdit* MaskedEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    return e;
}

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
template <class W> W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TProgInstall::TProgInstall(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgInstall"));
    setWindowTitle(QStringLiteral("Регистрационные данные"));

    LblLogin = Named(new QLabel(QStringLiteral("Логин:"), this), "LblLogin");
    EdtLogin = Named(new QLineEdit(this), "EdtLogin");
    LblPassword = Named(new QLabel(QStringLiteral("Пароль:"), this), "LblPassword");
    EdtPassword = Named(MaskedEdit(this), "EdtPassword");
    LblLogin->setBuddy(EdtLogin);
    LblPassword->setBuddy(EdtPassword);

    cbProxy = Named(new QCheckBox(QStringLiteral("Использовать прокси-сервер"), this), "cbProxy");
    cbProxy->setToolTip(QStringLiteral("Введите только если в вашей организации используется прокси-сервер"));

    GBoxProxy = Named(new QGroupBox(this), "GBoxProxy");
    Label2 = Named(new QLabel(QStringLiteral("Адрес прокси:"), GBoxProxy), "Label2");
    Edit2 = Named(new QLineEdit(GBoxProxy), "Edit2");
    Edit2->setToolTip(QStringLiteral("Например: 192.168.0.1 или proxy.mycompany.ru"));
    Label3 = Named(new QLabel(QStringLiteral("Порт:"), GBoxProxy), "Label3");
    Edit3 = Named(new QLineEdit(GBoxProxy), "Edit3");
    Edit3->setToolTip(QStringLiteral("Например: 8080"));
    Label4 = Named(new QLabel(QStringLiteral("Пользователь:"), GBoxProxy), "Label4");
    Edit4 = Named(new QLineEdit(GBoxProxy), "Edit4");
    Label5 = Named(new QLabel(QStringLiteral("Пароль:"), GBoxProxy), "Label5");
    Edit5 = Named(MaskedEdit(GBoxProxy), "Edit5");

    BtnSave = Named(new QPushButton(QStringLiteral("Сохранить"), this), "BtnSave");
    BtnClose = Named(new QPushButton(QStringLiteral("Закрыть"), this), "BtnClose");
    // Push buttons in a QDialog are auto-default, so without these two calls Enter in a field
    // would press one of them.
    BtnSave->setAutoDefault(false);
    BtnClose->setAutoDefault(false);

    auto* account = new QGridLayout;
    account->addWidget(LblLogin, 0, 0);
    account->addWidget(EdtLogin, 0, 1);
    account->addWidget(LblPassword, 1, 0);
    account->addWidget(EdtPassword, 1, 1);
    account->setColumnMinimumWidth(1, 200);

    auto* proxy = new QGridLayout(GBoxProxy);
    const std::pair<QLabel*, QLineEdit*> rows[] = {{Label2, Edit2}, {Label3, Edit3}, {Label4, Edit4}, {Label5, Edit5}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        label->setBuddy(edit);
        proxy->addWidget(label, row, 0);
        // The increment belongs to this second call, so the label and its field share a row.
        proxy->addWidget(edit, row++, 1);
    }
    proxy->setColumnMinimumWidth(1, 200);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);

    auto* top = new QVBoxLayout(this);
    top->addLayout(account);
    top->addWidget(cbProxy);
    top->addWidget(GBoxProxy);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize); // a fixed border

    SetProxyFieldsEnabled(false);

    // clicked is emitted for the user's clicks but not for setChecked(), which is why showEvent
    // has to enable the proxy fields itself.
    connect(cbProxy, &QCheckBox::clicked, this, [this] { cbProxyClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

// The children are switched along with the box because a widget disabled explicitly stays disabled
// when its parent is enabled again.
void TProgInstall::SetProxyFieldsEnabled(bool on) {
    GBoxProxy->setEnabled(on);
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit4),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(Edit5)})
        w->setEnabled(on);
}

void TProgInstall::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised, not opened
    // Set afresh at each opening, so closing without saving ends the program only in first-start
    // mode.
    exitOnClose_ = firstStart_;
    // Without a stored proxy host the proxy fields and the check box are left as they are.
    if (http_ && !http_->ProxyHost.empty()) {
        Edit2->setText(ui::FromCp1251(http_->ProxyHost));
        Edit3->setText(ui::FromCp1251(http_->ProxyPort));
        Edit4->setText(ui::FromCp1251(http_->ProxyUser));
        Edit5->setText(ui::FromCp1251(http_->ProxyPassword));
        cbProxy->setChecked(true);
        SetProxyFieldsEnabled(true);
    }
    // Only the login part of the stored credential is shown. The account password is not filled in
    // from it, and a save is refused while that field is empty.
    EdtLogin->clear();
    if (http_ && !http_->Login.empty()) EdtLogin->setText(ui::FromCp1251(net::LoginOfCredential(http_->Login)));
}

// Unticking the box disables the fields but keeps their text.
void TProgInstall::cbProxyClick() {
    SetProxyFieldsEnabled(cbProxy->isChecked());
}

// The focus goes to the login field whichever check failed.
void TProgInstall::Refuse(const QString& text) {
    ui::Messages::ShowQ(text, kApplicationTitle, ui::Buttons::Ok, ui::Icon::None, this);
    EdtLogin->setFocus();
}

// All checks come before the first write, so refused input leaves the settings as they were. The
// texts are converted to CP1251 first, and the checks and the coding work on those bytes.
void TProgInstall::BtnSaveClick() {
    const std::string login = ui::ToCp1251(EdtLogin->text());
    const std::string password = ui::ToCp1251(EdtPassword->text());
    if (login.empty() || password.empty()) {
        Refuse(QStringLiteral("Укажите свой логин и пароль!"));
        return;
    }
    // A login without a valid number must stop here, because *number is read below.
    const std::optional<int> number = net::LoginNumber(login);
    if (!number) {
        Refuse(QStringLiteral("Логин указан неправильно!"));
        return;
    }
    const std::string credential = net::CredentialString(*number, password);
    // The addends are seeded with the current time in seconds.
    const std::string userId =
        net::EncodeUserId(credential, net::SeededAddends(static_cast<std::uint64_t>(platform::NowSeconds())));

    // The key names, spelled as they are, belong to the stored format: values saved under a
    // renamed key would no longer be found. The coded account and the proxy password go through
    // Protect; host, port and user are written as typed.
    platform::Settings::WriteText("UserID", platform::Protect(userId));
    platform::Settings::WriteText("ProksyHost", ui::ToCp1251(Edit2->text()));
    platform::Settings::WriteText("ProksyPort", ui::ToCp1251(Edit3->text()));
    platform::Settings::WriteText("ProksyUser", ui::ToCp1251(Edit4->text()));
    platform::Settings::WriteText("ProksyPassword", platform::Protect(ui::ToCp1251(Edit5->text())));

    ui::Messages::ShowQ(QStringLiteral("Сейчас программа будет закрыта, откройте ее снова.\nЕсли данные, введенные "
                                       "Вами, были корректны,\nпрограмма подключится к серверу."),
                        QStringLiteral("Регистрационные данные введены"), ui::Buttons::Ok, ui::Icon::None, this);
    // Must be set before done(), which reads it to decide whether to ask for the program's end.
    exitOnClose_ = true;
    done(QDialog::Accepted);
}

// close() leads through QDialog's reject() to done(), the same way as Escape and the title bar
// button.
void TProgInstall::BtnCloseClick() {
    close();
}

// The base class hides the dialog and sets its result first, so the receiver of the signal finds
// it already finished.
void TProgInstall::done(int result) {
    QDialog::done(result);
    if (exitOnClose_) emit ApplicationEndRequested();
}

} // namespace orlamo
