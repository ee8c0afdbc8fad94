// The abbreviation rules in table SOKR: fixed SQL, typed values as parameters, the restore over the exchange.
#include "rules/core/sokr_rules.h"

#include "net/exchange.h"
#include "rules/core/savepoint.h"

namespace orlamo::rules {

namespace {

// Reads, writes, renumbers and moves rows of SOKR inside the caller's transaction and converts
// them to and from SokrRule. Both selects use this one column list and RuleOf picks the values by
// position, so the list and RuleOf must change together. Only fixed column names are joined into
// the SQL text; values are bound to the placeholders. MoveRule is built from the single-row
// functions, while the restore hands its work to the exchange and translates the outcome.
constexpr std::string_view kColumns = "ID, FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND";

std::optional<std::string> TextOrNull(const store::Value& v) {
    if (v.IsNull()) return std::nullopt;
    return v.AsBytes();
}

// An empty optional becomes a default store::Value, the counterpart of TextOrNull, so a null
// column is still null after being read and written back.
store::Value Param(const std::optional<std::string>& v) {
    return v ? store::Value(*v) : store::Value();
}

store::Value Param(const std::optional<std::int64_t>& v) {
    return v ? store::Value(*v) : store::Value();
}

SokrRule RuleOf(const store::Row& r) {
    SokrRule rule;
    rule.id = r[0].AsInt();
    rule.findType = TextOrNull(r[1]);
    rule.spType = TextOrNull(r[2]);
    if (!r[3].IsNull()) rule.prior = r[3].AsInt();
    rule.deystvie = TextOrNull(r[4]);
    rule.zoneFind = TextOrNull(r[5]);
    return rule;
}

// PRIOR is cast to text so that LIKE can search it: "1" finds 1, 10 and 21.
const char* SearchedColumn(RuleColumn c) {
    switch (c) {
    case RuleColumn::FindType:
        return "FIND_TYPE";
    case RuleColumn::SpType:
        return "SP_TYPE";
    case RuleColumn::Prior:
        return "cast(PRIOR as varchar(20))";
    }
    return "FIND_TYPE";
}

// PRIOR is sorted without the cast, so 2 comes before 10; as text it would come after.
const char* SortColumn(RuleColumn c) {
    switch (c) {
    case RuleColumn::FindType:
        return "FIND_TYPE";
    case RuleColumn::SpType:
        return "SP_TYPE";
    case RuleColumn::Prior:
        return "PRIOR";
    }
    return "PRIOR";
}

} // namespace

std::vector<SokrRule> SearchRules(store::Transaction& tx, const RuleSearch& search) {
    const std::string sql = "select " + std::string(kColumns) + " from SOKR where " + SearchedColumn(search.column) +
                            " like ? order by " + SortColumn(search.sort);
    std::vector<SokrRule> rules;
    for (const store::Row& r : store::Query(tx, sql, {store::Value("%" + search.text + "%")}))
        rules.push_back(RuleOf(r));
    return rules;
}

// A generator is not rolled back with the transaction, so an abandoned insert leaves a gap in the
// IDs.
std::int64_t NewRuleId(store::Transaction& tx) {
    return store::Query(tx, "select gen_id(GEN_SOKR_ID, 1) from RDB$DATABASE").at(0)[0].AsInt();
}

void InsertRule(store::Transaction& tx, const SokrRule& rule) {
    store::Exec(tx, "insert into SOKR (ID, FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, ?, ?, ?)",
                {store::Value(rule.id), Param(rule.findType), Param(rule.spType), Param(rule.prior),
                 Param(rule.deystvie), Param(rule.zoneFind)});
}

// The row is found by oldId, bound last, because rule.id may carry a new ID.
void UpdateRule(store::Transaction& tx, std::int64_t oldId, const SokrRule& rule) {
    store::Exec(tx,
                "update SOKR set ID = ?, FIND_TYPE = ?, SP_TYPE = ?, PRIOR = ?, DEYSTVIE = ?, ZONE_FIND = ? "
                "where ID = ?",
                {store::Value(rule.id), Param(rule.findType), Param(rule.spType), Param(rule.prior),
                 Param(rule.deystvie), Param(rule.zoneFind), store::Value(oldId)});
}

void DeleteRule(store::Transaction& tx, std::int64_t id) {
    store::Exec(tx, "delete from SOKR where ID = ?", {store::Value(id)});
}

std::optional<SokrRule> ReadRule(store::Transaction& tx, std::int64_t id) {
    const auto rows =
        store::Query(tx, "select " + std::string(kColumns) + " from SOKR where ID = ?", {store::Value(id)});
    if (rows.empty()) return std::nullopt;
    return RuleOf(rows.front());
}

// The comparison is strict: with 5, rule 5 stays and 6 becomes 7. Rows whose PRIOR is null are not
// touched.
void MakeRoomAfter(store::Transaction& tx, std::int64_t number) {
    store::Exec(tx, "update SOKR set PRIOR=PRIOR+1 where PRIOR> ?", {store::Value(number)});
}

// Moving rule 7 after 3 deletes 7, turns 4, 5, 6 into 5, 6, 7 and 8 into 9, then inserts the copy
// as 4; number 8 stays free.
void MoveRule(store::Transaction& tx, const SokrRule& source, std::int64_t target) {
    InOneGo(tx, [&] {
        DeleteRule(tx, source.id);
        MakeRoomAfter(tx, target);
        SokrRule moved = source;
        moved.id = NewRuleId(tx);
        moved.prior = target + 1;
        InsertRule(tx, moved);
    });
}

RestoreResult RestoreStandardRules(net::TConnectHTTP& http, store::Database& db, store::Transaction& tx, net::Ui& ui) {
    if (!ui.AskYesNo(kRestoreQuestion, kRestoreCaption)) return RestoreResult::Declined;
    switch (net::StoreDefaultRules(db, tx, http, ui)) {
    case net::DefaultRulesOutcome::Unreachable:
        return RestoreResult::Unreachable;
    case net::DefaultRulesOutcome::Failed:
        return RestoreResult::Failed;
    case net::DefaultRulesOutcome::NothingCame:
        return RestoreResult::NothingReceived;
    case net::DefaultRulesOutcome::Stored:
        break;
    }
    return RestoreResult::Restored;
}

} // namespace orlamo::rules
