// Synchronisation of the store with the service (the "Обновить" button, both timers, orlamo-cli sync) and the
// re-read of one programme (the list's "Перечитать эту программу"). Window-free: the window, a test or the CLI
// supplies the store, the exchange object and a SyncHost. Synchronisation, re-read and the new-version download
// (reached only from a synchronisation) share one guard: none starts while one of them runs, since each leaves
// window events, and with them clicks and timer ticks, to run while it waits (PumpMessages, and every message
// box of the window runs its own event loop).
// Each downloaded programme (its status, items or text) is made durable by one commit-retaining, so a programme
// shown as downloaded is always complete; a server script that fails raises its store::StoreError, and the
// failing programme's own work is rolled back (it stays announced), while everything stored before it stays.
#pragma once

#include "net/connect_http.h"
#include "net/ui.h"
#include "net/update_download.h"

#include <optional>
#include <string>
#include <string_view>

namespace orlamo::store {
class Database;
class Transaction;
} // namespace orlamo::store

namespace orlamo::net {

// The login reply without its last "-- state:" line (from that text through the CR LF ending its line, or to the
// end when no CR LF follows); unchanged when it has none.
std::string RemoveStateLine(std::string reply);
// The decimal DATEKEY values of every stored programme, ascending, joined by "," (empty for an empty store).
std::string StoredKeyList(store::Transaction& tx);

// What a synchronisation needs of the main window besides messages, status lines and PumpMessages.
class SyncHost : public UpdateHost {
public:
    // The caption naming the server in use (Http's Host, just switched).
    virtual void SetSyncCaption() = 0;
    // SavedRecNo = the record number (1-based) of the list's current row.
    virtual void RememberListRow() = 0;
    // Rebuilds the list (RadioGroup1Click), goes to the first row and forward SavedRecNo - 1 rows when it is > 1.
    virtual void RefreshList() = 0;
    // `done` of the `total` announced programmes are behind (stored, skipped or left announced); called before the
    // first download and after each. A re-read is a run of one programme: 0 of 1 before its exchange (with
    // PumpMessages after it, so the bar shows while the exchange waits), 1 of 1 once its answer is handled.
    virtual void Progress(int done, int total) {
        (void)done;
        (void)total;
    }
    // The user asked to stop: the run ends before the next programme (the one in hand is finished first).
    virtual bool StopRequested() { return false; }
};

struct SyncOptions {
    std::string primaryHost; // the installation's two servers: each synchronisation switches to the other one
    std::string backupHost;
    std::string exeDir;              // folder of the program (trailing '/'): the new version goes to exeDir + "new.exe"
    bool downloadNewVersion = true;  // false (orlamo-cli): a new version is only reported, nothing is downloaded
    bool installedByPackage = false; // the system's packages bring new versions: the user is told so, nothing is
                                     // downloaded and the executable stays as it is
};

enum class SyncEnd {
    Completed,      // ran to its end: summary line written and list refreshed
    Interrupted,    // the downloads were left on a network or HTTP failure; summary and list refresh still done
    Stopped,        // the user stopped the downloads; the rest stays announced; summary and list refresh still done
    EndedEarly,     // the login or rules request failed (-1, -2) or brought no payload (3); nothing refreshed
    NewVersion,     // the server announced a new version (downloaded and handled when the options allow; a program
                    // installed by the package tells kUpdateThroughPackagesMessage instead)
    AlreadyRunning, // asked for while a synchronisation, a re-read or a download runs: ignored, nothing done
};

enum class RereadEnd {
    Reread,         // content came and is stored
    NothingCame,    // an empty payload: nothing stored
    NotDone,        // no key, or the request failed (-1 with its message, -2): nothing stored
    AlreadyRunning, // asked for while a synchronisation, a re-read or a download runs: ignored, nothing done
};

struct RereadResult {
    RereadEnd end = RereadEnd::NotDone;
    // The status the list row shows afterwards (store::kStatusReread or store::kStatusRereadFailed; it is not written
    // to the store); nullopt: the row stays as it is.
    std::optional<std::string> rowStatus;
};

struct SyncResult {
    SyncEnd end = SyncEnd::Completed;
    int downloaded = 0;                 // programmes stored by this run
    int endingResult = 0;               // EndedEarly: the result of the exchange that ended it (-1, -2 or 3)
    std::optional<UpdateResult> update; // NewVersion with downloadNewVersion: how the download ended
};

// The store, the exchange and the host are borrowed for the life of the object (the window's own).
class Synchronisation {
public:
    Synchronisation(store::Database& db, store::Transaction& tx, TConnectHTTP& http, SyncHost& host,
                    SyncOptions options);

    // UpdateDataClick: switch server, login with the key list, run the login script without its "-- state:" line,
    // default rules when fewer than 3, download every announced programme, summary line, list refresh.
    SyncResult UpdateData();

    // N6Click for the list's current programme (its DATEKEY as text, its TYPES), taken by value: the list may be
    // rebuilt while the exchange waits. Empty key: nothing happens. Its progress goes to the host's Progress.
    RereadResult Reread(std::string dateKeyText, std::string types);

    // A synchronisation, a re-read or a download is running.
    bool Running() const { return running_; }

private:
    store::Database& db_;
    store::Transaction& tx_;
    TConnectHTTP& http_;
    SyncHost& host_;
    SyncOptions options_;
    bool running_ = false;
};

} // namespace orlamo::net
