// The store's schema and its life at start and at reset.
#include "store/schema.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/desk_tables.h"
#include "store/imported_programmes.h"
#include "store/script_runner.h"
#include "store/validation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ibase.h>
#include <thread>
#include <unistd.h>

namespace orlamo::store {

namespace {

// A store being created is first "<store>.creating.<pid>".
constexpr const char* kCreatingInfix = ".creating.";

const char kCreationScript[] = R"(CREATE DATABASE 'ORB.GDB' USER 'SYSDBA' PASSWORD 'qobzerind';

CREATE GENERATOR GEN_P_ID;
CREATE GENERATOR GEN_SOKR_ID;

CREATE TABLE PROGRAM (
    DATEKEY    INTEGER NOT NULL,
    DATEPROG   DATE NOT NULL,
    CHENELID   VARCHAR(100) NOT NULL,
    VARIANT    VARCHAR(1) NOT NULL,
    TEXT       BLOB SUB_TYPE 0 SEGMENT SIZE 80,
    FILENAME   VARCHAR(255),
    SUBVARIANT VARCHAR(10),
    KATEGORY   VARCHAR(30),
    NUM        SMALLINT,
    SHIFTTIME  SMALLINT,
    STATUS     VARCHAR(20),
    COUNTS     SMALLINT,
    TYPES      VARCHAR(5)
);

CREATE TABLE P (
    ID       INTEGER NOT NULL,
    DATEKEY  INTEGER NOT NULL,
    DATEPROG DATE NOT NULL,
    EFIRTIME BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,
    TEXT     BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,
    TYPES    VARCHAR(50) NOT NULL,
    NAME     BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,
    ANONS    BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL
);

CREATE TABLE REPL (
    NAME VARCHAR(20) NOT NULL,
    TEXT VARCHAR(250) DEFAULT NULL,
    REPL VARCHAR(250) DEFAULT NULL,
    NUM  INTEGER DEFAULT NULL
);

CREATE TABLE SOKR (
    ID        INTEGER NOT NULL,
    FIND_TYPE VARCHAR(100) NOT NULL,
    SP_TYPE   VARCHAR(255) DEFAULT NULL,
    PRIOR     INTEGER NOT NULL,
    DEYSTVIE  VARCHAR(1) DEFAULT '0',
    ZONE_FIND VARCHAR(1)
);

ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID);
ALTER TABLE PROGRAM ADD PRIMARY KEY (DATEKEY);
ALTER TABLE SOKR ADD CONSTRAINT PK_SOKR PRIMARY KEY (ID);
ALTER TABLE P ADD CONSTRAINT FK_P_2 FOREIGN KEY (DATEKEY) REFERENCES PROGRAM (DATEKEY) ON DELETE CASCADE;
CREATE INDEX P_IDX1 ON P (DATEKEY);

SET TERM ^ ;

CREATE TRIGGER P_BI FOR P
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_P_ID, 1);
END^

CREATE TRIGGER SOKR_BI FOR SOKR
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_SOKR_ID, 1);
END^

SET TERM ; ^

COMMIT WORK;
)";

// The file is known to be absent (not merely unreadable).
bool FileMissing(const std::string& location, const StoreError& attachError) {
    if (IsRemoteLocation(location)) {
        // Only the server can look, and its open failure reaches us without the system's error number (the
        // reason comes as text). Creating the store is then the way to find out: a creation never overwrites a
        // file, so a store that is there but refused the attachment stays untouched and its open failure is told.
        bool otherReason = false;
        for (int e : attachError.SystemErrors())
            otherReason = otherReason || e != ENOENT;
        return attachError.HasCode(isc_io_open_err) && !otherReason;
    }
    std::error_code ec;
    return std::filesystem::symlink_status(location, ec).type() == std::filesystem::file_type::not_found;
}

// The user sees this text: Russian, naming the file, with the engine's reason below. File names are UTF-8 here.
StoreError OpenFailure(const std::string& location, const StoreError& e) {
    if (IsStoreDamage(e)) return DamagedStoreError(location, {e.what()}, e.Codes());
    const std::string file = cp1251::FromUtf8(location);
    std::string text;
    if (e.HasCode(isc_already_opened))
        text = std::string("База данных "_w1251) + file + std::string(" открыта другой программой."_w1251);
    else
        text = std::string("Не удаётся открыть базу данных "_w1251) + file + ".";
    return StoreError::Explained(text + "\r\n" + e.what(), e.Codes(), e.SystemErrors());
}

bool ProcessAlive(long pid) {
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Files "<store>.creating.<pid>" that a creation left behind when its process ended before renaming them.
void RemoveLeftoverCreations(const std::filesystem::path& store) {
    const std::string prefix = store.filename().string() + kCreatingInfix;
    std::error_code ec;
    const std::filesystem::path folder = store.has_parent_path() ? store.parent_path() : ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end == name.c_str() + prefix.size() || *end != '\0' || ProcessAlive(pid)) continue;
        std::error_code rc;
        std::filesystem::remove(entry.path(), rc);
    }
}

// The marker of an open store was left by a process that has ended: the store was not closed cleanly.
bool LeftOpenByEndedProcess(const std::string& marker) {
    std::FILE* f = std::fopen(marker.c_str(), "r");
    if (!f) return false;
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    return !read || !ProcessAlive(pid);
}

// The creation script's last object is committed: a store on a server that another desk is creating is whole.
bool CreationFinished(Database& db) {
    Transaction tx(db);
    tx.Start();
    const auto rows = Query(tx, "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'SOKR_BI'");
    tx.Commit();
    return rows.at(0)[0].AsInt() > 0;
}

// Every desk opens a store on a server the same way, so the one that created it may still be running the creation
// script while another has attached: that one waits for the script to end (each object of it is committed as it
// is made, and the trigger SOKR_BI comes last).
void WaitUntilWhole(Database& db, const std::string& location) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kUnfinishedStoreWaitSeconds);
    while (!CreationFinished(db)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            constexpr std::string_view kLead = "База данных "_w1251;
            constexpr std::string_view kUnfinished =
                " на сервере не готова: её создание не завершилось. Если её создаёт другое рабочее место, "
                "запустите программу ещё раз через минуту; иначе пусть администратор удалит этот файл на "
                "сервере, и первое запущенное рабочее место создаст базу заново."_w1251;
            throw StoreError::Explained(std::string(kLead) + cp1251::FromUtf8(location) + std::string(kUnfinished));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Runs the creation script into a file of its own beside the store and renames it into place only when all of it
// has run and been committed, so that no stop at any moment leaves a half-made store under the store's name.
void CreateStore(const std::string& location, const StoreLogin& login, std::string_view script) {
    if (IsRemoteLocation(location)) {
        ScriptRunner runner;
        runner.SetCreateTarget({location, login.user, login.password});
        runner.Run(script);
        runner.Close();
        return;
    }
    const std::string temporary = location + kCreatingInfix + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    try {
        ScriptRunner runner;
        runner.SetCreateTarget({temporary, login.user, login.password});
        runner.Run(script);
        runner.Close();
        // A link does not replace a store that another program made meanwhile; that one is then used.
        if (link(temporary.c_str(), location.c_str()) != 0 && errno != EEXIST)
            throw StoreError(std::string("Не удаётся создать базу данных "_w1251) + cp1251::FromUtf8(location) + ": " +
                             std::strerror(errno));
        std::filesystem::remove(temporary, ec);
        const std::string folder = std::filesystem::path(location).parent_path().string();
        if (int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
            fsync(fd);
            close(fd);
        }
    } catch (...) {
        std::filesystem::remove(temporary, ec);
        throw;
    }
}

} // namespace

std::string StoreLocation(const std::string& exeDir) {
    return exeDir + kStoreFileName;
}

const char* CreationScript() {
    return kCreationScript;
}

bool IsStoreDamage(const StoreError& e) {
    static constexpr std::int64_t kDamage[] = {isc_db_corrupt,  isc_bug_check,     isc_bad_db_format,
                                               isc_badpage,     isc_bad_checksum,  isc_page_type_err,
                                               isc_io_read_err, isc_bad_segstr_id, isc_no_segstr_close};
    for (std::int64_t code : kDamage)
        if (e.HasCode(code)) return true;
    // A read that found the file shorter than its pages say (truncated, empty); an open failure is no damage.
    return e.HasCode(isc_io_error) && !e.HasCode(isc_io_open_err) &&
           std::string_view(e.what()).find("\"read\" operation") != std::string_view::npos;
}

StoreError DamagedStoreError(const std::string& location, const std::vector<std::string>& details,
                             std::vector<std::int64_t> codes) {
    // A named constant, not a literal in the expression: clang 14 (the fuzz build) crashed on the expression.
    constexpr std::string_view kLead = "База данных "_w1251;
    std::string text = std::string(kLead) + cp1251::FromUtf8(location) +
                       std::string(" повреждена. Программа не будет с ней работать и не изменит этот файл.\r\n"
                                   "Что делать: закройте программу, сохраните копию файла и восстановите базу "
                                   "из резервной копии. Либо переименуйте или перенесите файл: при следующем "
                                   "запуске программа создаст новую пустую базу, а программы передач загрузятся "
                                   "с сервера заново."_w1251);
    const std::size_t shown = std::min<std::size_t>(details.size(), 5);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\r\n" + details[i];
    return StoreError::Explained(text, std::move(codes));
}

std::string OpenMarkerPath(const std::string& location) {
    return location + ".open";
}

Database OpenOrCreateStore(const std::string& location, const StoreLogin& login, std::string_view script) {
    const bool local = !IsRemoteLocation(location);
    if (local) {
        RemoveLeftoverCreations(location);
        // The program that held the store last ended without closing it: look at every page before use.
        if (LeftOpenByEndedProcess(OpenMarkerPath(location))) {
            ValidationReport report;
            try {
                report = ValidateStoreFile(location, login.user, login.password);
            } catch (const StoreError& e) {
                throw OpenFailure(location, e);
            }
            if (!report.Clean()) throw DamagedStoreError(location, report.errors);
        }
    }

    Database db;
    try {
        db = Database::Attach(location, login.user, login.password);
    } catch (const StoreError& e) {
        if (!FileMissing(location, e)) throw OpenFailure(location, e);
        try {
            CreateStore(location, login, script.empty() ? std::string_view(CreationScript()) : script);
        } catch (const StoreError&) {
            if (local) throw;
            // Another desk created the store between our look and our creation (its file is there now), or the
            // store is there and refused us for another reason: the open failure says which.
            try {
                db = Database::Attach(location, login.user, login.password);
            } catch (const StoreError&) {
                throw OpenFailure(location, e);
            }
        }
        if (!db.Attached()) db = Database::Attach(location, login.user, login.password);
    }
    if (local) {
        db.KeepOpenMarker(OpenMarkerPath(location));
    } else if (script.empty()) {
        WaitUntilWhole(db, location);
    }
    if (script.empty()) EnsureDeskTables(db);
    return db;
}

Database OpenOrCreateStore(const std::string& location, const std::string& password, std::string_view script) {
    return OpenOrCreateStore(location, StoreLogin{kStoreUser, password}, script);
}

ResetCounts CountResetProgrammes(Transaction& tx) {
    const std::vector<Row> rows =
        Query(tx, "select count(*), count(case when " + std::string(kImportedCondition) + " then 1 end) from PROGRAM");
    return {rows.at(0)[0].AsInt(), rows.at(0)[1].AsInt()};
}

void ResetStore(Transaction& tx) {
    Exec(tx, "delete from program");
    DropReplacedItems(tx);
    Exec(tx, "SET GENERATOR GEN_P_ID TO 0");
    tx.Commit();
    tx.Start();
}

} // namespace orlamo::store
