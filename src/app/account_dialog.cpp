// TProgInstall: showing the stored account, the save checks, coding and storing the values, and the two modes.
// The proxy password is only ever held in its masked field and stored protected: it goes into no message, status
// line or log.
#include "app/account_dialog.h"

#include "net/account_settings.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "ui/messages.h"
#include "ui/text_codec.h"
#include "ui/widgets.h"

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

// Builds the account dialog, fills it from the exchange object each time it opens, and stores what
// the user enters. The constructor lays out the fields with the proxy part disabled, and showEvent
// then loads the current values and resets the exit flag. Saving runs the checks first and writes
// the settings only once they pass. Saving and closing both end in done, which decides from
// exitOnClose_ whether the program is asked to end. SetHttp and SetFirstStart therefore have to be
// called before the dialog is shown.
QLineEdit* MaskedEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    return e;
}

} // namespace

TProgInstall::TProgInstall(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgInstall"));
    setWindowTitle(QStringLiteral("Регистрационные данные"));

    LblLogin = ui::Named(new QLabel(QStringLiteral("Логин:"), this), "LblLogin");
    EdtLogin = ui::Named(new QLineEdit(this), "EdtLogin");
    LblPassword = ui::Named(new QLabel(QStringLiteral("Пароль:"), this), "LblPassword");
    EdtPassword = ui::Named(MaskedEdit(this), "EdtPassword");
    LblLogin->setBuddy(EdtLogin);
    LblPassword->setBuddy(EdtPassword);

    cbProxy = ui::Named(new QCheckBox(QStringLiteral("Использовать прокси-сервер"), this), "cbProxy");
    cbProxy->setToolTip(QStringLiteral("Введите только если в вашей организации используется прокси-сервер"));

    GBoxProxy = ui::Named(new QGroupBox(this), "GBoxProxy");
    Label2 = ui::Named(new QLabel(QStringLiteral("Адрес прокси:"), GBoxProxy), "Label2");
    Edit2 = ui::Named(new QLineEdit(GBoxProxy), "Edit2");
    Edit2->setToolTip(QStringLiteral("Например: 192.168.0.1 или proxy.mycompany.ru"));
    Label3 = ui::Named(new QLabel(QStringLiteral("Порт:"), GBoxProxy), "Label3");
    Edit3 = ui::Named(new QLineEdit(GBoxProxy), "Edit3");
    Edit3->setToolTip(QStringLiteral("Например: 8080"));
    Label4 = ui::Named(new QLabel(QStringLiteral("Пользователь:"), GBoxProxy), "Label4");
    Edit4 = ui::Named(new QLineEdit(GBoxProxy), "Edit4");
    Label5 = ui::Named(new QLabel(QStringLiteral("Пароль:"), GBoxProxy), "Label5");
    Edit5 = ui::Named(MaskedEdit(GBoxProxy), "Edit5");

    BtnSave = ui::Named(new QPushButton(QStringLiteral("&Сохранить"), this), "BtnSave");
    BtnClose = ui::Named(new QPushButton(QStringLiteral("&Закрыть"), this), "BtnClose");
    // Push buttons in a QDialog are auto-default, so a focused Close would take over Enter. With
    // that off on both, Enter saves even while the focus is on Close.
    BtnSave->setAutoDefault(false);
    BtnClose->setAutoDefault(false);
    BtnSave->setDefault(true); // Enter in any field saves

    auto* account = new QGridLayout;
    account->addWidget(LblLogin, 0, 0);
    account->addWidget(EdtLogin, 0, 1);
    account->addWidget(LblPassword, 1, 0);
    account->addWidget(EdtPassword, 1, 1);
    account->setColumnMinimumWidth(1, 200);

    auto* proxy = new QGridLayout(GBoxProxy);
    const std::pair<QLabel*, QLineEdit*> rows[] = {{Label2, Edit2}, {Label3, Edit3}, {Label4, Edit4}, {Label5, Edit5}};
    int row = 0;
    // The row number advances only after the edit is placed, so label and edit share a row: Label2
    // and Edit2 in row 0, down to Label5 and Edit5 in row 3.
    for (const auto& [label, edit] : rows) {
        label->setBuddy(edit);
        proxy->addWidget(label, row, 0);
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

    // The account, the proxy switch and its four fields, then the buttons.
    ui::SetTabOrder({EdtLogin, EdtPassword, cbProxy, Edit2, Edit3, Edit4, Edit5, BtnSave, BtnClose});
    SetProxyFieldsEnabled(false);

    // clicked fires for the user's clicks but not for setChecked, so code that checks the box must
    // also call SetProxyFieldsEnabled, as showEvent does.
    connect(cbProxy, &QCheckBox::clicked, this, [this] { cbProxyClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

// Qt keeps a widget that was disabled by itself disabled when its parent is enabled again. As the
// labels and edits are switched off one by one here, enabling the group alone would not bring them
// back.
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
    // Starts each opening afresh: a true left by an earlier save is dropped unless this is the
    // first start.
    exitOnClose_ = firstStart_;
    // The host decides whether a proxy counts as set: a port or user without a host is not shown
    // and does not check the box.
    if (http_ && !http_->ProxyHost.empty()) {
        Edit2->setText(ui::FromCp1251(http_->ProxyHost));
        Edit3->setText(ui::FromCp1251(http_->ProxyPort));
        Edit4->setText(ui::FromCp1251(http_->ProxyUser));
        Edit5->setText(ui::FromCp1251(http_->ProxyPassword));
        cbProxy->setChecked(true);
        SetProxyFieldsEnabled(true);
    }
    // Cleared first, so a login typed earlier but never saved does not reappear when there is no
    // stored one.
    EdtLogin->clear();
    if (http_ && !http_->Login.empty()) EdtLogin->setText(ui::FromCp1251(net::LoginOfCredential(http_->Login)));
}

void TProgInstall::cbProxyClick() {
    SetProxyFieldsEnabled(cbProxy->isChecked());
}

// Leaves the dialog open for another try. The focus goes to the login even when only the password
// was missing.
void TProgInstall::Refuse(const QString& text) {
    ui::Messages::ShowQ(text, ui::kApplicationTitle, ui::Buttons::Ok, ui::Icon::None, this);
    EdtLogin->setFocus();
}

void TProgInstall::BtnSaveClick() {
    const std::string login = ui::ToCp1251(EdtLogin->text());
    const std::string password = ui::ToCp1251(EdtPassword->text());
    if (login.empty() || password.empty()) {
        Refuse(QStringLiteral("Укажите свой логин и пароль!"));
        return;
    }
    // An empty result means the text is no valid login; returning here leaves the stored settings
    // untouched.
    const std::optional<int> number = net::LoginNumber(login);
    if (!number) {
        Refuse(QStringLiteral("Логин указан неправильно!"));
        return;
    }
    net::AccountSettings account;
    // The credential is built from the parsed number, not from the login text as typed.
    account.credential = net::CredentialString(*number, password);
    account.proxyHost = ui::ToCp1251(Edit2->text());
    account.proxyPort = ui::ToCp1251(Edit3->text());
    account.proxyUser = ui::ToCp1251(Edit4->text());
    account.proxyPassword = ui::ToCp1251(Edit5->text());
    net::WriteAccountSettings(account);

    ui::Messages::ShowQ(QStringLiteral("Сейчас программа будет закрыта, откройте ее снова.\nЕсли данные, введенные "
                                       "Вами, были корректны,\nпрограмма подключится к серверу."),
                        QStringLiteral("Регистрационные данные введены"), ui::Buttons::Ok, ui::Icon::None, this);
    // Must be set before done, which reads it to decide on the signal.
    exitOnClose_ = true;
    done(QDialog::Accepted);
}

void TProgInstall::BtnCloseClick() {
    // Goes through QDialog's close handling, which rejects the dialog and so reaches done, as Esc
    // and the title bar's close button do.
    close();
}

// The base call comes first, so the dialog is already hidden and its result set when the signal
// goes out. The flag is not reset here, because TForm1::N4Click reads ExitOnClose() after exec
// returns: after a save it is true and the main window closes, after a plain Close it is false and
// the program runs on.
void TProgInstall::done(int result) {
    QDialog::done(result);
    if (exitOnClose_) emit ApplicationEndRequested();
}

} // namespace orlamo
