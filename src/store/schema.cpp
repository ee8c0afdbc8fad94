// The store's schema and its life at start and at reset.
#include "store/schema.h"

#include "store/open_marker.h"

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
#include <random>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A store to be created in a folder that is not there: said as that, not as a store that went away.
void ThrowIfFolderMissing(const std::string& location, const StoreError& attachError) {
    const std::filesystem::path folder = std::filesystem::absolute(location).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return;
    throw StoreError::Explained(
        std::string("Папки "_w1251) + cp1251::FromUtf8(folder.string()) +
            std::string(" нет: базу данных в ней не создать.\r\nЧто делать: создайте эту папку или укажите другое "
                        "место базы (DatabaseLocation в Orlamo.ini, у orlamo-cli — --db)."_w1251) +
            "\r\n" + attachError.what(),
        attachError.Codes(), {ENOENT});
}

// The user sees this text: Russian, naming the file, with the engine's reason below. File names are UTF-8 here.
StoreError OpenFailure(const std::string& location, const StoreError& e) {
    if (e.HasCode(isc_bad_db_format)) return NotAStoreError(location, e);
    if (IsStoreDamage(e)) return DamagedStoreError(location, {e.what()}, e.Codes());
    const std::string file = cp1251::FromUtf8(location);
    std::string text;
    if (e.HasCode(isc_already_opened))
        text = std::string("База данных "_w1251) + file + std::string(" открыта другой программой."_w1251);
    else
        text = std::string("Не удаётся открыть базу данных "_w1251) + file + ".";
    // A server that is down or does not answer is said as for any lost server, with what to do.
    const std::string reason = IsConnectionLost(e) ? ExplainForUser(e) : std::string(e.what());
    return StoreError::Explained(text + "\r\n" + reason, e.Codes(), e.SystemErrors());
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

// The creation script's last object is committed: a store on a server that another desk is creating is whole.
bool CreationFinished(Database& db) {
    Transaction tx(db);
    tx.Start();
    const auto rows = Query(tx, "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'SOKR_BI'");
    tx.Commit();
    return rows.at(0)[0].AsInt() > 0;
}

// Another attachment than this one (and the server's own) is on the store: a desk that may be creating it.
bool OthersAttached(Database& db) {
    Transaction tx(db);
    tx.Start();
    const auto rows = Query(tx, "select count(*) from MON$ATTACHMENTS "
                                "where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
    tx.Commit();
    return rows.at(0)[0].AsInt() > 0;
}

// A table of the store has a row: the store holds data (tables that a killed creation left half made, and cannot
// be read, hold none).
bool HoldsData(Database& db) {
    Transaction tx(db);
    tx.Start();
    for (const char* table : {"PROGRAM", "P", "REPL", "SOKR"}) {
        if (Query(tx, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?", {Value(std::string(table))})
                .at(0)[0]
                .AsInt() == 0)
            continue;
        try {
            if (!Query(tx, std::string("select first 1 1 from ") + table).empty()) return true;
        } catch (const StoreError& e) {
            if (IsConnectionLost(e)) throw;
        }
    }
    tx.Commit();
    return false;
}

Database AttachOrCreate(const std::string& location, const StoreLogin& login, std::string_view script);

// Every desk opens a store on a server the same way, so the one that created it may still be running the creation
// script while another has attached: that one waits for the script to end (each object of it is committed as it
// is made, and the trigger SOKR_BI comes last). A creation whose desk is gone (ended, or its server killed
// meanwhile) is made again by the first desk that finds itself alone on the unfinished store: the creating desk
// holds its attachment from the CREATE DATABASE to the last object, so a store without SOKR_BI and without another
// attachment is one that nobody is making any more, and since no desk uses a store before it is whole, it holds
// nothing (one whose tables hold rows is never dropped). Each look is made after attaching, so two desks that look
// at once see each other and neither drops it; they detach and look again, each after a pause of its own, so that
// one of them finds itself alone; and the engine refuses to drop a store another attachment is on. What was half
// made is dropped and the store created anew (objects a killed definition left half made cannot be completed).
// A store still unfinished while another attachment stays on it is refused after kUnfinishedStoreWaitSeconds.
void WaitUntilWhole(Database& db, const std::string& location, const StoreLogin& login, std::string_view script) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kUnfinishedStoreWaitSeconds);
    std::minstd_rand pause(static_cast<unsigned>(getpid()) ^
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    while (!CreationFinished(db)) {
        if (!OthersAttached(db) && !HoldsData(db)) {
            try {
                db.Drop();
                db = AttachOrCreate(location, login, script);
                continue;
            } catch (const StoreError& e) {
                // Another desk attached in between (the drop is refused), or made the store first; a server gone
                // meanwhile is told at once.
                if (IsConnectionLost(e)) throw;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            constexpr std::string_view kLead = "База данных "_w1251;
            constexpr std::string_view kUnfinished =
                " на сервере не готова: её создание не завершилось, а к ней всё это время подключена другая "
                "программа. Если её создаёт другое рабочее место, запустите программу ещё раз через минуту; "
                "иначе закройте ту программу: первое запущенное затем рабочее место создаст базу заново."_w1251;
            throw StoreError::Explained(std::string(kLead) + cp1251::FromUtf8(location) + std::string(kUnfinished));
        }
        db.Detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + pause() % 300));
        db = AttachOrCreate(location, login, script);
    }
}

// The file system knows no hard links (FAT, exFAT, many SMB shares), or not this one across folders.
bool LinksUnsupported(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV || error == ENOSYS ||
           error == EMLINK;
}

[[noreturn]] void ThrowNotPlaced(const std::string& location, int error) {
    throw StoreError(std::string("Не удаётся создать базу данных "_w1251) + cp1251::FromUtf8(location) + ": " +
                         std::strerror(error),
                     {}, {error});
}

// Gives the finished store `temporary` the name `location`, unless a file has that name by then: a store another
// program made meanwhile is never replaced (that one is used, and `temporary` is left for the caller to remove).
// A hard link where the file system has them; else a rename that refuses to replace; else, where the file system
// knows neither, a rename made while this process holds the folder's lock, after looking that the name is free
// (every creation on such a file system takes that lock first).
void PutInPlace(const std::string& temporary, const std::string& location) {
    if (link(temporary.c_str(), location.c_str()) == 0 || errno == EEXIST) return;
    if (!LinksUnsupported(errno)) ThrowNotPlaced(location, errno);
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, location.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return;
    if (errno != EINVAL && errno != ENOSYS && !LinksUnsupported(errno)) ThrowNotPlaced(location, errno);
    const std::string folder = std::filesystem::path(location).parent_path().string();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) flock(fd, LOCK_EX); // a folder that cannot be locked: the look alone still guards
    struct stat st {};
    int error = 0;
    if (lstat(location.c_str(), &st) != 0 && (errno != ENOENT || rename(temporary.c_str(), location.c_str()) != 0))
        error = errno;
    if (fd >= 0) close(fd); // and with it the lock
    if (error != 0) ThrowNotPlaced(location, error);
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
        PutInPlace(temporary, location);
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

// Attaches to the store at `location`, creating it when its file is missing (see OpenOrCreateStore).
Database AttachOrCreate(const std::string& location, const StoreLogin& login, std::string_view script) {
    const bool local = !IsRemoteLocation(location);
    Database db;
    try {
        db = Database::Attach(location, login.user, login.password);
    } catch (const StoreError& e) {
        if (!FileMissing(location, e)) throw OpenFailure(location, e);
        if (local) ThrowIfFolderMissing(location, e);
        try {
            CreateStore(location, login, script);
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
    return db;
}

} // namespace

std::string StoreLocation(const std::string& exeDir) {
    return exeDir + kStoreFileName;
}

const char* CreationScript() {
    return kCreationScript;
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

StoreError NotAStoreError(const std::string& location, const StoreError& e) {
    return StoreError::Explained(
        std::string("Файл "_w1251) + cp1251::FromUtf8(location) +
            std::string(" — не база данных программы: программа не будет с ним работать и не изменит его.\r\n"
                        "Что делать: проверьте путь к базе (DatabaseLocation в Orlamo.ini, у orlamo-cli — --db); "
                        "если это файл базы, восстановите его из резервной копии, либо перенесите его: при "
                        "следующем запуске программа создаст новую пустую базу."_w1251) +
            "\r\n" + e.what(),
        e.Codes(), e.SystemErrors());
}

std::string OpenMarkerPath(const std::string& location) {
    return location + ".open";
}

Database OpenOrCreateStore(const std::string& location, const StoreLogin& login, std::string_view script) {
    const bool local = !IsRemoteLocation(location);
    if (local) {
        // Another user's process shares no locks with this one: the store is theirs until they close it.
        if (const long holder = HolderOfAnotherUser(OpenMarkerPath(location), geteuid())) {
            throw StoreError::Explained(std::string("База данных "_w1251) + cp1251::FromUtf8(location) +
                                        std::string(" открыта другой программой."_w1251) + "\r\n" + "held by process " +
                                        std::to_string(holder) + " of another user");
        }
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

    const std::string_view creation = script.empty() ? std::string_view(CreationScript()) : script;
    Database db = AttachOrCreate(location, login, creation);
    if (local) {
        db.KeepOpenMarker(OpenMarkerPath(location));
    } else if (script.empty()) {
        WaitUntilWhole(db, location, login, creation);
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
