// The traces a script leaves: rows whose record version is the running transaction's are the ones it wrote.
#include "store/script_effects.h"

#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "store/programme_types.h"

namespace orlamo::store {

namespace {

// Compares PROGRAM and P before and after a script inside one transaction. The constructor records
// the programmes with a STATUS, those of them already without content and, if asked, the item
// count for each key; After then reads the rows the transaction wrote and sets them against that
// record. The constructor must therefore run before the script, and After in the same transaction.
// NoteOf reads these columns by position, so their order and its indexes change together.
constexpr const char* kNoteColumns = "PROGRAM.DATEKEY, PROGRAM.CHENELID, PROGRAM.DATEPROG, PROGRAM.VARIANT, "
                                     "PROGRAM.STATUS";

// A programme without its content, as a condition on PROGRAM.
const std::string kWithoutContent =
    "(case when " + std::string(kTableProgrammeCondition) +
    " then (case when exists (select 1 from P where P.DATEKEY = PROGRAM.DATEKEY) then 0 else 1 end) else (case when "
    "coalesce(octet_length(PROGRAM.TEXT), 0) > 0 then 0 else 1 end) end) = 1";

// NULL becomes an empty string, which is how a NULL STATUS reaches ProgrammeNote as "announced
// only".
std::string TextOf(const Value& v) {
    if (v.IsNull()) return {};
    if (v.kind() == Value::Kind::Date) return platform::FormatDate(v.AsDate());
    if (v.kind() == Value::Kind::Int) return std::to_string(v.AsInt());
    return v.AsBytes();
}

ProgrammeNote NoteOf(const Row& r) {
    return {r[0].AsInt(), TextOf(r[1]), TextOf(r[2]), TextOf(r[3]), TextOf(r[4])};
}

// A programme without items has no entry here, rather than a count of zero.
std::map<std::int64_t, std::int64_t> ItemCounts(Transaction& tx) {
    std::map<std::int64_t, std::int64_t> counts;
    Statement s(tx, "select DATEKEY, count(*) from P group by DATEKEY");
    s.ForEachRow({}, [&](Row&& r) { counts.emplace(r[0].AsInt(), r[1].AsInt()); });
    return counts;
}

} // namespace

using namespace cp1251::literals;

std::string Described(const ProgrammeNote& p) {
    return std::string("«"_w1251) + p.chenelId + std::string("» вариант - "_w1251) + p.variant +
           std::string(", эфир с "_w1251) + p.dateProg;
}

ProgrammesBefore::ProgrammesBefore(Transaction& tx, bool items) : items_(items) {
    tx.Start();
    for (const Row& r :
         Query(tx, std::string("select ") + kNoteColumns + " from PROGRAM where PROGRAM.STATUS is not null"))
        downloaded_.emplace(r[0].AsInt(), NoteOf(r));
    // Kept so that After does not blame the script for a programme that already lacked its
    // content.
    for (const Row& r : Query(tx, std::string("select PROGRAM.DATEKEY from PROGRAM where PROGRAM.STATUS is not null "
                                              "and ") +
                                      kWithoutContent))
        incomplete_.insert(r[0].AsInt());
    if (items_) itemCounts_ = ItemCounts(tx);
}

ScriptEffects ProgrammesBefore::After(Transaction& tx) const {
    ScriptEffects out;
    // Programmes whose row the script wrote, and those whose items it wrote or removed.
    std::map<std::int64_t, ProgrammeNote> written;
    for (const Row& r : Query(tx, std::string("select ") + kNoteColumns +
                                      " from PROGRAM where PROGRAM.RDB$RECORD_VERSION = CURRENT_TRANSACTION"))
        written.emplace(r[0].AsInt(), NoteOf(r));
    std::set<std::int64_t> itemsWritten;
    if (items_) {
        for (const Row& r : Query(tx, "select distinct DATEKEY from P where RDB$RECORD_VERSION = CURRENT_TRANSACTION"))
            itemsWritten.insert(r[0].AsInt());
        // A deleted row leaves no record version to find, so removals show only as a changed
        // count: 12 items before and 11 now, or no entry at all, marks the key. Deleting one item
        // and inserting another keeps the count, but the query above finds the inserted row.
        const std::map<std::int64_t, std::int64_t> now = ItemCounts(tx);
        for (const auto& [key, count] : itemCounts_) {
            const auto it = now.find(key);
            if (it == now.end() || it->second != count) itemsWritten.insert(key);
        }
    }
    std::set<std::int64_t> present;
    for (const Row& r : Query(tx, "select DATEKEY from PROGRAM"))
        present.insert(r[0].AsInt());

    // A programme deleted and inserted again under its key counts as changed, not deleted. The
    // note is the new row's if the script wrote it, otherwise the one recorded before.
    for (const auto& [key, note] : downloaded_) {
        if (!present.count(key))
            out.deleted.push_back(note);
        else if (written.count(key) || itemsWritten.count(key))
            out.changed.push_back(written.count(key) ? written.at(key) : note);
    }

    // Touched programmes now marked downloaded: each must still (or now) hold its content.
    std::set<std::int64_t> touched;
    for (const auto& [key, note] : written)
        if (!note.status.empty()) touched.insert(key);
    // Items may have gone together with their programme, so keys no longer in PROGRAM are left
    // out.
    for (std::int64_t key : itemsWritten)
        if (present.count(key)) touched.insert(key);
    if (touched.empty()) return out;
    for (const Row& r : Query(tx, std::string("select ") + kNoteColumns +
                                      " from PROGRAM where PROGRAM.STATUS is not null and " + kWithoutContent)) {
        const std::int64_t key = r[0].AsInt();
        if (touched.count(key) && !incomplete_.count(key)) out.incomplete.push_back(NoteOf(r));
    }
    return out;
}

} // namespace orlamo::store
