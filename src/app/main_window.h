// TForm1, the main window: owner of the store connection and its one transaction, the exchange object, the
// settings and the status log.
#pragma once

#include "platform/installation_settings.h"

#include <QMainWindow>
#include <memory>
#include <string>

namespace orlamo {
class TChenelTab;
class TAutoReplace;
class TReplaceForm;
class TSokrTable;
class TProgInstall;
namespace store {
class Database;
class Transaction;
} // namespace store
} // namespace orlamo

namespace orlamo::app {

// The other windows, created after the main window and handed to it once they exist.
struct MainWindowPeers {
    TChenelTab* chenelTab = nullptr;
    TAutoReplace* autoReplace = nullptr;
    TReplaceForm* replaceForm = nullptr;
    TSokrTable* sokrTable = nullptr;
    TProgInstall* progInstall = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Opens or creates the store; on the first start of an installation runs the account dialog instead and
    // leaves FirstStartEnded() true. Store errors propagate (the start-up shows them).
    explicit TForm1(std::string exeDir, QWidget* parent = nullptr);
    ~TForm1() override;

    bool FirstStartEnded() const { return firstStartEnded_; }
    void Attach(const MainWindowPeers& peers) { peers_ = peers; }
    const std::string& ExeDir() const { return exeDir_; }

    store::Database& IBDatabase1() { return *db_; }
    store::Transaction& IBTransaction1() { return *tx_; }

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunFirstStart();

    std::string exeDir_;
    platform::InstallationSettings installation_;
    std::unique_ptr<store::Database> db_;
    std::unique_ptr<store::Transaction> tx_;
    bool firstStartEnded_ = false;
    TProgInstall* firstStartDialog_ = nullptr;
    MainWindowPeers peers_;
};

} // namespace orlamo::app

namespace orlamo {
using app::TForm1;
}
