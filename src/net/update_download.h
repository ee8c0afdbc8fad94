// Download of a new version announced by the server: the store is closed, up to 30 "newversion" sections are
// written one after the other to exeDir + "new.exe" (under a temporary name beside it, renamed once all are on the
// disk), the file must pass the authenticity check before anything is started, and a good file is started detached
// in exeDir, after which the host ends the program. In every other outcome the update file is gone and the store is
// open again with its transaction started; a file that could not be made or written is also named, with the reason,
// in a status line.
#pragma once

#include "net/connect_http.h"
#include "net/ui.h"
#include "platform/w1251_literal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orlamo::store {

using namespace cp1251::literals;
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

inline constexpr std::string_view kUpdateCaption = "Обновление"_w1251;
inline constexpr std::string_view kUpdateNotCreatableMessage = "Не удается сохранить обновленный файл."_w1251;
inline constexpr std::string_view kUpdateRefusedMessage =
    "Загруженная версия программы не прошла проверку подлинности и не будет установлена."_w1251;
inline constexpr std::string_view kUpdateStartFailedMessage =
    "Не удается запустить загруженную версию программы."_w1251;
// Said instead of a download by a program the system's package installed: it never replaces its own executable.
inline constexpr std::string_view kUpdateThroughPackagesMessage =
    "Программа установлена из пакета системы: новая версия устанавливается через пакеты системы "
    "(обновите пакет orlamo, например командой \"apt upgrade\"). Программа ничего не загружает."_w1251;

enum class UpdateOutcome {
    Started,      // the new version runs; host.EndProgram() has been called
    NotCreatable, // the update file could not be created
    NotWritten,   // a section, or the file's flush to the disk, failed (a full disk): nothing under its name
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
