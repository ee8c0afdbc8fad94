// The desk's own tables: made when missing, and the items a replacement keeps.
#include "store/desk_tables.h"

#include "store/programme_status.h"

#include <string>

namespace orlamo::store {

namespace {

struct DeskTable {
    std::string_view name;
    std::string_view create[2]; // the table, then its key or index (empty when none)
};

// A page is a name and its channels in order. A kept version of a programme's items is a row of DESK_REPLACED_VERSION
// (SEQ counting them per programme, WAS_STATUS the programme's status when they were replaced) and its items in
// DESK_REPLACED_P.
constexpr DeskTable kDeskTables[] = {
    {"DESK_PAGE",
     {"CREATE TABLE DESK_PAGE (NAME VARCHAR(100) NOT NULL, CONSTRAINT PK_DESK_PAGE PRIMARY KEY (NAME))", {}}},
    {"DESK_PAGE_CHANNEL",
     {"CREATE TABLE DESK_PAGE_CHANNEL (PAGE_NAME VARCHAR(100) NOT NULL, POS INTEGER NOT NULL, CHENELID VARCHAR(100) "
      "NOT NULL, "
      "CONSTRAINT PK_DESK_PAGE_CHANNEL PRIMARY KEY (PAGE_NAME, POS))",
      {}}},
    {"DESK_REPLACED_VERSION",
     {"CREATE TABLE DESK_REPLACED_VERSION (DATEKEY INTEGER NOT NULL, SEQ INTEGER NOT NULL, WAS_STATUS VARCHAR(20), "
      "CONSTRAINT PK_DESK_REPLACED_VERSION PRIMARY KEY (DATEKEY, SEQ))",
      {}}},
    {"DESK_REPLACED_P",
     {"CREATE TABLE DESK_REPLACED_P (DATEKEY INTEGER NOT NULL, SEQ INTEGER NOT NULL, ID INTEGER NOT NULL, "
      "DATEPROG DATE NOT NULL, EFIRTIME BLOB SUB_TYPE 0 SEGMENT SIZE 80, TEXT BLOB SUB_TYPE 0 SEGMENT SIZE 80, "
      "TYPES VARCHAR(50), NAME BLOB SUB_TYPE 0 SEGMENT SIZE 80)",
      "CREATE INDEX DESK_REPLACED_P_IDX1 ON DESK_REPLACED_P (DATEKEY)"}},
};

bool TableExists(Database& db, std::string_view name) {
    Transaction tx(db);
    tx.Start();
    const auto rows =
        Query(tx, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?", {Value(std::string(name))});
    tx.Commit();
    return rows.at(0)[0].AsInt() > 0;
}

} // namespace

void EnsureDeskTables(Database& db) {
    for (const DeskTable& table : kDeskTables) {
        if (TableExists(db, table.name)) continue;
        try {
            Transaction tx(db);
            tx.Start();
            for (std::string_view statement : table.create)
                if (!statement.empty()) Exec(tx, statement);
            tx.Commit();
        } catch (const StoreError&) {
            if (!TableExists(db, table.name)) throw; // not another desk's table made meanwhile
        }
    }
}

void KeepReplacedItems(Transaction& tx, std::int64_t dateKey) {
    const auto status = Query(tx, "select STATUS from PROGRAM where DATEKEY = ?", {dateKey});
    if (status.empty()) return;
    const std::string was = status[0][0].BytesOrEmpty();
    const bool exported = was == kStatusExported;
    if (!exported && was != kStatusGlued) return;
    // The newest exported version stays for "since the export" when only a gluing came after it; no other.
    std::int64_t keepSeq = 0;
    if (!exported) {
        const auto newest = Query(tx, "select max(SEQ) from DESK_REPLACED_VERSION where DATEKEY = ? and WAS_STATUS = ?",
                                  {dateKey, Value(kStatusExported)});
        if (!newest.at(0)[0].IsNull()) keepSeq = newest[0][0].AsInt();
    }
    Exec(tx, "delete from DESK_REPLACED_P where DATEKEY = ? and SEQ <> ?", {dateKey, keepSeq});
    Exec(tx, "delete from DESK_REPLACED_VERSION where DATEKEY = ? and SEQ <> ?", {dateKey, keepSeq});
    const std::int64_t seq =
        Query(tx, "select coalesce(max(SEQ), 0) + 1 from DESK_REPLACED_VERSION where DATEKEY = ?", {dateKey})
            .at(0)[0]
            .AsInt();
    Exec(tx, "insert into DESK_REPLACED_VERSION (DATEKEY, SEQ, WAS_STATUS) values (?, ?, ?)", {dateKey, seq, was});
    Exec(tx,
         "insert into DESK_REPLACED_P (DATEKEY, SEQ, ID, DATEPROG, EFIRTIME, TEXT, TYPES, NAME) "
         "select DATEKEY, ?, ID, DATEPROG, EFIRTIME, TEXT, TYPES, NAME from P where DATEKEY = ?",
         {seq, dateKey});
}

void DropReplacedItems(Transaction& tx) {
    Exec(tx, "delete from DESK_REPLACED_P");
    Exec(tx, "delete from DESK_REPLACED_VERSION");
}

} // namespace orlamo::store
