// Download of a new version announced by the server: the store is closed, up to 30 "newversion" sections are
// appended to exeDir + "new.exe", the file must pass the authenticity check before anything is started, and a
// good file is started detached in exeDir, after which the host ends the program. In every other outcome the
// update file is gone and the store is open again with its transaction started.
#pragma once

#include "net/connect_http.h"
#include "net/ui.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orlamo::store {
class Database;
class Transaction;
} // namespace orlamo::store

namespace orlamo::net {

// What the download of a new version needs besides the user: ending the whole program.
class UpdateHost : public Ui {
public:
    // A new version has been started: the application is to end now (the window closes, the CLI never gets here).
    virtual void EndProgram() = 0;
};

inline constexpr int kMaxUpdateSections = 30;

inline constexpr std::string_view kUpdateCaption = "\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5"; // "Обновление"
inline constexpr std::string_view kUpdateNotCreatableMessage =
    "\xCD\xE5\x20\xF3\xE4\xE0\xE5\xF2\xF1\xFF\x20\xF1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC\x20\xEE\xE1\xED\xEE\xE2\xEB"
    "\xE5\xED\xED\xFB\xE9\x20\xF4\xE0\xE9\xEB\x2e"; // "Не удается сохранить обновленный файл."
inline constexpr std::string_view kUpdateRefusedMessage =
    "\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xED\xE0\xFF\x20\xE2\xE5\xF0\xF1\xE8\xFF\x20\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC"
    "\xFB\x20\xED\xE5\x20\xEF\xF0\xEE\xF8\xEB\xE0\x20\xEF\xF0\xEE\xE2\xE5\xF0\xEA\xF3\x20\xEF\xEE\xE4\xEB\xE8\xED"
    "\xED\xEE\xF1\xF2\xE8\x20\xE8\x20\xED\xE5\x20\xE1\xF3\xE4\xE5\xF2\x20\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEB\xE5\xED"
    "\xE0\x2e"; // "Загруженная версия программы не прошла проверку подлинности и не будет установлена."
inline constexpr std::string_view kUpdateStartFailedMessage =
    "\xCD\xE5\x20\xF3\xE4\xE0\xE5\xF2\xF1\xFF\x20\xE7\xE0\xEF\xF3\xF1\xF2\xE8\xF2\xFC\x20\xE7\xE0\xE3\xF0\xF3\xE6"
    "\xE5\xED\xED\xF3\xFE\x20\xE2\xE5\xF0\xF1\xE8\xFE\x20\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB\x2e";
// "Не удается запустить загруженную версию программы."

enum class UpdateOutcome {
    Started,      // the new version runs; host.EndProgram() has been called
    NotCreatable, // the update file could not be created
    Refused,      // the file failed the authenticity check (empty, cut short, altered, unsigned): deleted
    StartFailed,  // authentic, but could not be started: deleted
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::Refused;
    int sections = 0;      // sections written
    std::int64_t size = 0; // bytes written
};

// Sets Http's Request to "newversion" and DKey to the bytes written so far before each section; an empty payload,
// -1 (with the unreachable message) or -2 ends the loop. One status line and PumpMessages per section. Called
// by a synchronisation only, under its running guard: no re-read or synchronisation starts meanwhile.
UpdateResult DownloadNewVersion(store::Database& db, store::Transaction& tx, TConnectHTTP& http, UpdateHost& host,
                                const std::string& exeDir);

} // namespace orlamo::net
