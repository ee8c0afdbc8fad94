// TProgInstall: the account and proxy settings dialog. It writes the credential and the proxy values to the
// per-user settings key (net::WriteAccountSettings), then ends the program so that the next start reads them.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orlamo {

namespace net {
class TConnectHTTP;
}

class TProgInstall : public QDialog {
    Q_OBJECT
public:
    explicit TProgInstall(QWidget* parent = nullptr);

    // On the first start of an installation the dialog stands in for the main window: closing it ends the program.
    void SetFirstStart(bool on) { firstStart_ = on; }
    bool FirstStart() const { return firstStart_; }
    // When true, closing the dialog by any means ends the program (ApplicationEndRequested is emitted).
    bool ExitOnClose() const { return exitOnClose_; }

    // The exchange object whose proxy fields and login the dialog shows each time it opens; may be null.
    void SetHttp(const net::TConnectHTTP* http) { http_ = http; }

    void BtnSaveClick();
    void BtnCloseClick();
    void cbProxyClick();

    QLabel* LblLogin;
    QLineEdit* EdtLogin;
    QLabel* LblPassword;
    QLineEdit* EdtPassword;
    QCheckBox* cbProxy;
    QGroupBox* GBoxProxy;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label5;
    QLineEdit* Edit5;
    QPushButton* BtnSave;
    QPushButton* BtnClose;

signals:
    // The dialog closed while ExitOnClose() was true: whoever runs it ends the program.
    void ApplicationEndRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void SetProxyFieldsEnabled(bool on);
    void Refuse(const QString& text);

    bool firstStart_ = false;
    bool exitOnClose_ = false;
    const net::TConnectHTTP* http_ = nullptr;
};

} // namespace orlamo
