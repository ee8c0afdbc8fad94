// The store's schema and its life at start and at reset.
#include "store/schema.h"

#include "platform/cp1251.h"
#include "store/script_runner.h"

#include <filesystem>
#include <ibase.h>

namespace orlamo::store {

namespace {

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

bool IsRemote(const std::string& location) {
    return !location.empty() && location.front() != '/' && location.find(':') != std::string::npos;
}

// The file is known to be absent (not merely unreadable).
bool FileMissing(const std::string& location, const StoreError& attachError) {
    if (IsRemote(location)) {
        // Only the server can look: it says so with an open failure for a file that does not exist.
        bool noFile = false;
        for (int e : attachError.SystemErrors())
            noFile = noFile || e == ENOENT;
        return attachError.HasCode(isc_io_open_err) && noFile;
    }
    std::error_code ec;
    return std::filesystem::symlink_status(location, ec).type() == std::filesystem::file_type::not_found;
}

// The user sees this text: Russian, naming the file, with the engine's reason below. File names and the engine's
// messages are UTF-8 here; the program's texts are Windows-1251.
StoreError OpenFailure(const std::string& location, const StoreError& e) {
    const std::string file = cp1251::FromUtf8(location);
    std::string text;
    if (e.HasCode(isc_already_opened))
        text = "\xC1\xE0\xE7\xE0 \xE4\xE0\xED\xED\xFB\xF5 " + file + // "База данных "
               " \xEE\xF2\xEA\xF0\xFB\xF2\xE0 \xE4\xF0\xF3\xE3\xEE\xE9 "
               "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xEE\xE9."; // " открыта другой программой."
    else
        text = "\xCD\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF \xEE\xF2\xEA\xF0\xFB\xF2\xFC "
               "\xE1\xE0\xE7\xF3 \xE4\xE0\xED\xED\xFB\xF5 " + // "Не удаётся открыть базу данных "
               file +
               ".";
    return StoreError(text + "\r\n" + cp1251::FromUtf8(e.what()), e.Codes(), e.SystemErrors());
}

} // namespace

std::string StoreLocation(const std::string& exeDir) {
    return exeDir + kStoreFileName;
}

const char* CreationScript() {
    return kCreationScript;
}

Database OpenOrCreateStore(const std::string& location, const std::string& password, std::string_view script) {
    try {
        return Database::Attach(location, kStoreUser, password);
    } catch (const StoreError& e) {
        if (!FileMissing(location, e)) throw OpenFailure(location, e);
    }
    try {
        ScriptRunner runner;
        runner.SetCreateTarget({location, kStoreUser, password});
        runner.Run(script.empty() ? std::string_view(CreationScript()) : script);
        runner.Close();
    } catch (const StoreError&) {
        // A store whose creation stopped half-way would open at the next start without its full schema. The
        // file is the one this call made and holds nothing yet: remove it, so the next start creates it anew.
        if (!IsRemote(location)) {
            std::error_code ec;
            std::filesystem::remove(location, ec);
        }
        throw;
    }
    return Database::Attach(location, kStoreUser, password);
}

void ResetStore(Transaction& tx) {
    Exec(tx, "delete from program");
    Exec(tx, "SET GENERATOR GEN_P_ID TO 0");
    tx.Commit();
    tx.Start();
}

} // namespace orlamo::store
