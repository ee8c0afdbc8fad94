// Synchronisation with the service and the re-read of one programme: the requests "login", "sokr" and
// "getprogram", the server scripts they bring run through the script runner, the status lines and the messages.
#include "net/synchronisation.h"

#include "platform/civil_date.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "store/programme_types.h"

#include "net/exchange.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/desk_tables.h"
#include "store/script_runner.h"
#include "store/script_splitter.h"
#include "store/server_script_policy.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace orlamo::net {

using namespace cp1251::literals;

namespace {

constexpr std::string_view kStateMark = "-- state:";

constexpr std::string_view kRequestLine = "Запрос списка новых поступлений."_w1251;
constexpr std::string_view kDownloadedPart = ") Загружено - эфир с: "_w1251;
constexpr std::string_view kProgrammePart = " Программа: "_w1251;
constexpr std::string_view kVariantPart = " вариант - "_w1251;
constexpr std::string_view kSizePart = " Размер: "_w1251;
constexpr std::string_view kSummaryStart = "Всего загружено: "_w1251;
constexpr std::string_view kSummaryEnd = " новых программ."_w1251;
constexpr std::string_view kRereadStart = "Повторно загружено: "_w1251;
constexpr std::string_view kRulesMessage = "Созданы макросы в редакторе сокращенного варианта."_w1251;
constexpr std::string_view kRulesCaption = "Восстановлена пустая таблица данных!"_w1251;

constexpr int kFewestRules = 3;

std::string Text(const store::Value& v) {
    switch (v.kind()) {
    case store::Value::Kind::Bytes:
        return v.AsBytes();
    case store::Value::Kind::Int:
        return std::to_string(v.AsInt());
    case store::Value::Kind::Date:
        return platform::FormatDate(v.AsDate()); // the short date form
    case store::Value::Kind::Null:
        break;
    }
    return {};
}

// Runs one programme's work inside a savepoint and makes it durable with one commit-retaining. When it fails,
// only that work is rolled back: whatever else the transaction holds (a status or a time-zone change made
// meanwhile) stays. The failure propagates.
template <class F> void Durably(store::Transaction& tx, F&& work) {
    store::Savepoint point(tx);
    work();
    point.Release();
    tx.CommitRetaining();
}

// The key of a list row: a decimal number, else nothing.
std::optional<std::int64_t> KeyOf(const std::string& text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::int64_t v = 0;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -v : v;
}

// Stores one programme's content: the items script of a "TAB" programme replaces its rows of P, any other
// content goes byte for byte into PROGRAM.TEXT. A downloaded programme was only announced: it has no version
// worth keeping, so only a re-read keeps the items it replaces (`keepReplaced`).
void StoreContent(store::Transaction& tx, store::ScriptRunner& runner, const std::string& key, bool table,
                  const std::string& content, Ui& ui, bool keepReplaced, ReplyUndo undo = ReplyUndo::ToSavepoint) {
    if (table) {
        if (keepReplaced) store::KeepReplacedItems(tx, std::stoll(key));
        runner.RunPrepared("delete from P where DATEKEY = ?",
                           {store::Value(static_cast<std::int64_t>(std::stoll(key)))});
        RunServerReply(tx, runner, content, ui, RequestLabel(kRequestProgramme, key),
                       store::ServerScriptScope::Programme(std::stoll(key)), undo);
    } else {
        store::Exec(tx, "update PROGRAM set TEXT = ? where DATEKEY = " + key, {store::Value(content)});
    }
}

// A store on a database server is shared: several desks may synchronise into it at the same moment, each with
// its own connection. What keeps them apart is the engine's own locking, no table or row of ours:
// - The login script: desks that logged in with the same key list get the same announcements. Each runs its
//   script in its transaction, which waits on a row another desk has inserted and not committed yet; once that
//   desk commits, the insert fails as a duplicate key and is passed over (the programme is announced already),
//   and once it gives up, ours goes in. The service lists announcements in one order, so two desks never wait on
//   each other.
// - Default rules: the desk that loads them holds SOKR reserved (protected write) from its count to its commit;
//   a desk that finds fewer than three rules waits for the reservation, counts again, and asks the service only
//   when the rules are still missing.
// - Downloads: a desk claims a programme before it asks the service for it, in a transaction of its own that
//   does not wait: the claim marks the row downloaded where its status is still null (AnnouncementClaim), which
//   holds it locked. The content is stored in that same transaction, so the claim ends with the commit that makes
//   the programme downloaded. A row another desk holds (a lock conflict) is that desk's download; a row no longer
//   announced is that desk's finished download: either way this desk goes on to the next one, and never fetches it.
// A store beside the program has one desk only and keeps the plain way.
bool SharedStore(const store::Database& db) {
    return store::IsRemoteLocation(db.Location());
}

// An announcement of a programme that another desk has announced first.
bool AnnouncedElsewhere(std::string_view sql, const store::StoreError& failure) {
    constexpr std::string_view kInsert = "INSERT INTO PROGRAM";
    std::size_t at = 0;
    while (at < sql.size() && static_cast<unsigned char>(sql[at]) <= 0x20)
        ++at;
    if (sql.size() - at < kInsert.size()) return false;
    for (std::size_t i = 0; i < kInsert.size(); ++i) {
        const char c = sql[at + i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kInsert[i]) return false;
    }
    return store::IsDuplicateKey(failure);
}

struct RunningFlag {
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    bool& flag_;
};

} // namespace

std::string RemoveStateLine(std::string reply) {
    const std::size_t at = reply.rfind(kStateMark);
    if (at == std::string::npos) return reply;
    const std::size_t eol = reply.find("\r\n", at);
    reply.erase(at, eol == std::string::npos ? std::string::npos : eol + 2 - at);
    return reply;
}

std::string StoredKeyList(store::Transaction& tx) {
    std::string keys;
    // Programmes imported from files are none of the service's business.
    const std::string sql =
        "select DATEKEY from PROGRAM where not " + std::string(store::kImportedCondition) + " order by DATEKEY";
    for (const store::Row& row : store::Query(tx, sql)) {
        if (!keys.empty()) keys += ',';
        keys += std::to_string(row[0].AsInt());
    }
    return keys;
}

Synchronisation::Synchronisation(store::Database& db, store::Transaction& tx, TConnectHTTP& http, SyncHost& host,
                                 SyncOptions options)
    : db_(db), tx_(tx), http_(http), host_(host), options_(std::move(options)) {}

namespace {

// A newsroom's claim of one announced programme (see SharedStore): a transaction of its own that holds the
// programme's row locked from the claim to the commit that makes it downloaded. Given up (rolled back) unless
// committed, so that the row is free for another desk again.
class ProgrammeClaim {
public:
    // Claims programme `key`, marking it downloaded in the claim's transaction, with `claim` (prepared here on
    // first use); Held() is false when another desk holds it or has downloaded it meanwhile.
    ProgrammeClaim(store::Database& db, std::int64_t key, std::optional<store::AnnouncementClaim>& claim)
        : tx_(db, store::TransactionOptions{false, {}}) {
        tx_.Start();
        try {
            if (!claim) claim.emplace(tx_);
            held_ = claim->Claim(tx_, key);
        } catch (const store::StoreError& e) {
            if (!store::IsRowHeldElsewhere(e)) throw;
            held_ = false; // another desk is downloading it
        }
    }
    ~ProgrammeClaim() {
        try {
            if (!committed_) tx_.Rollback();
        } catch (const std::exception&) {
            // the transaction's default action ends it with the object
        }
    }
    ProgrammeClaim(const ProgrammeClaim&) = delete;
    ProgrammeClaim& operator=(const ProgrammeClaim&) = delete;

    bool Held() const { return held_; }
    store::Transaction& Transaction() { return tx_; }
    void Commit() {
        tx_.Commit();
        committed_ = true;
    }

private:
    store::Transaction tx_;
    bool held_ = false;
    bool committed_ = false;
};

} // namespace

SyncResult Synchronisation::UpdateData() {
    SyncResult result;
    if (running_) {
        result.end = SyncEnd::AlreadyRunning;
        return result;
    }
    RunningFlag running(running_);
    result.end = SyncEnd::EndedEarly;

    http_.Host = http_.Host == options_.primaryHost ? options_.backupHost : options_.primaryHost;
    host_.SetSyncCaption();
    host_.RememberListRow();
    host_.StatusLine(kRequestLine);
    host_.PumpMessages();

    if (!Login(result) || !DefaultRules(result)) return result;
    DownloadAnnounced(result);
    host_.StatusLine(std::string(kSummaryStart) + std::to_string(result.downloaded) + std::string(kSummaryEnd));
    host_.RefreshList();
    return result;
}

bool Synchronisation::Login(SyncResult& result) {
    tx_.Start();
    Exchanged login = Exchange(http_, host_, kRequestLogin, StoredKeyList(tx_));
    result.endingResult = login.result;
    switch (login.result) {
    case kResultNewVersion:
        result.end = SyncEnd::NewVersion;
        if (!options_.downloadNewVersion) return false;
        if (options_.installedByPackage)
            host_.Tell(kUpdateThroughPackagesMessage, kUpdateCaption);
        else
            result.update = DownloadNewVersion(db_, tx_, http_, host_, options_.exeDir);
        return false;
    case kResultPayload:
        break;
    default:
        return false; // 3, -1 or -2: the exchange has shown what there was to show
    }

    const std::string announced = RemoveStateLine(std::move(login.payload));
    if (!announced.empty()) {
        store::ScriptRunner runner(db_, tx_);
        std::optional<store::Statement> stored;
        if (SharedStore(db_)) {
            runner.SetPassOver(AnnouncedElsewhere);
            // An announcement of a programme that another desk has stored meanwhile is left out at once: its
            // insert would fail all the same, after waiting for every desk that still holds an attempt at that key
            // (desks announcing together were seen to wait on each other so, until the engine's deadlock check
            // broke the circle ten seconds later).
            tx_.Start();
            stored.emplace(tx_, "select 1 from PROGRAM where DATEKEY = ?");
            runner.SetSkip([&](const store::ScriptCommand& cmd) {
                const std::optional<std::int64_t> key = store::AnnouncedKey(cmd);
                return key && !stored->Query({*key}).empty();
            });
        }
        RunServerReply(tx_, runner, announced, host_, kRequestLogin, store::ServerScriptScope::Login());
        tx_.Commit();
        tx_.Start();
    }
    return true;
}

bool Synchronisation::DefaultRules(SyncResult& result) {
    const bool shared = SharedStore(db_);
    const auto rules = store::Query(tx_, "select count(ID) COUNT_OF_ID from SOKR");
    std::optional<store::Transaction> rulesTx; // shared store: SOKR reserved while this desk looks and loads
    if (shared && rules.at(0)[0].AsInt() < kFewestRules) {
        tx_.Commit(); // nothing of this desk may hold SOKR against its own reservation
        tx_.Start();
        rulesTx.emplace(db_, store::TransactionOptions{true, {"SOKR"}});
        rulesTx->Start();
        if (store::Query(*rulesTx, "select count(ID) COUNT_OF_ID from SOKR").at(0)[0].AsInt() >= kFewestRules)
            rulesTx.reset(); // another desk has loaded them meanwhile
    }
    if (!(shared ? rulesTx.has_value() : rules.at(0)[0].AsInt() < kFewestRules)) return true;

    host_.PumpMessages();
    switch (StoreDefaultRules(db_, rulesTx ? *rulesTx : tx_, http_, host_)) {
    case DefaultRulesOutcome::Unreachable:
        result.endingResult = kResultNetworkFailure;
        return false;
    case DefaultRulesOutcome::Failed:
        result.endingResult = kResultHttpFailure;
        return false;
    case DefaultRulesOutcome::Stored:
    case DefaultRulesOutcome::NothingCame:
        break;
    }
    result.endingResult = 0;
    rulesTx.reset();
    host_.Tell(kRulesMessage, kRulesCaption);
    return true;
}

void Synchronisation::DownloadAnnounced(SyncResult& result) {
    const bool shared = SharedStore(db_);
    store::ScriptRunner runner(db_, tx_);
    const auto waiting =
        store::Query(tx_, "select PROGRAM.DATEKEY, PROGRAM.DATEPROG, PROGRAM.CHENELID, PROGRAM.FILENAME, "
                          "PROGRAM.VARIANT, PROGRAM.TEXT, PROGRAM.TYPES, PROGRAM.COUNTS from PROGRAM where "
                          "PROGRAM.STATUS is NULL");
    result.end = SyncEnd::Completed;
    const int total = static_cast<int>(waiting.size());
    int done = -1;
    std::optional<store::AnnouncementClaim> claimStatement; // shared store: one for the whole run
    for (const store::Row& row : waiting) {
        host_.Progress(++done, total);
        if (host_.StopRequested()) {
            result.end = SyncEnd::Stopped;
            return;
        }
        const std::string key = std::to_string(row["DATEKEY"].AsInt());
        // Shared store: the claim, and with it the whole download, in a transaction of its own (see SharedStore).
        std::optional<ProgrammeClaim> claim;
        if (shared) {
            tx_.CommitRetaining(); // nothing of this desk holds the row against its own claim
            claim.emplace(db_, row["DATEKEY"].AsInt(), claimStatement);
            if (!claim->Held()) continue;
        }
        store::Transaction& into = claim ? claim->Transaction() : tx_;
        const Exchanged programme = Exchange(http_, host_, kRequestProgramme, key);
        if (programme.result == kResultBrokenReply) { // logged; stays announced, and the others still come
            ++result.brokenReplies;
            continue;
        }
        if (programme.Failed()) {
            result.end = SyncEnd::Interrupted;
            return;
        }
        const std::string& content = programme.payload;
        if (content.empty()) continue; // stays announced, tried again next time

        // Status and content in one commit: a programme shown as downloaded is always complete.
        const bool table = Text(row["TYPES"]) == store::kTypeTable;
        if (claim) {
            // The claim's transaction holds this programme's work alone and is rolled back on any failure: it
            // needs no savepoint, and its commit is the one that makes the work durable.
            // The claim has marked it downloaded already.
            store::ScriptRunner claimRunner(db_, into);
            claimRunner.ShareStatements(runner); // prepared once for the whole run, not once a claim
            StoreContent(into, claimRunner, key, table, content, host_, false, ReplyUndo::WithTransaction);
            claim->Commit();
        } else {
            Durably(into, [&] {
                store::WriteStatus(into, row["DATEKEY"].AsInt(), store::ProgrammeStatus::NewDownload);
                StoreContent(into, runner, key, table, content, host_, false);
            });
        }
        ++result.downloaded;
        host_.StatusLine(std::to_string(result.downloaded) + std::string(kDownloadedPart) + Text(row["DATEPROG"]) +
                         std::string(kProgrammePart) + Text(row["CHENELID"]) + std::string(kVariantPart) +
                         Text(row["VARIANT"]) + std::string(kSizePart) + std::to_string(content.size()));
        host_.PumpMessages();
    }
    host_.Progress(total, total);
}

RereadResult Synchronisation::Reread(std::string dateKeyText, std::string types) {
    RereadResult result;
    if (running_) {
        result.end = RereadEnd::AlreadyRunning;
        return result;
    }
    const auto key = KeyOf(dateKeyText);
    if (!key) return result;
    RunningFlag running(running_);
    const std::string keyText = std::to_string(*key);
    // One programme: its bar is painted before the exchange waits, and full once the answer is handled.
    host_.Progress(0, 1);
    host_.PumpMessages();

    tx_.Start();
    // The payload is taken at once: whatever runs while a message is shown must not change what this re-read
    // stores.
    const Exchanged programme = Exchange(http_, host_, kRequestProgramme, keyText);
    const std::string& content = programme.payload;
    if (programme.Failed()) return result;
    if (content.empty()) {
        tx_.CommitRetaining();
        host_.Progress(1, 1);
        result.end = RereadEnd::NothingCame;
        result.rowStatus = std::string(store::kStatusRereadFailed);
        return result;
    }

    std::string chenelId, variant;
    const auto rows = store::Query(tx_, "select CHENELID, VARIANT from PROGRAM where DATEKEY = " + keyText);
    if (!rows.empty()) {
        chenelId = Text(rows[0]["CHENELID"]);
        variant = Text(rows[0]["VARIANT"]);
    }
    host_.StatusLine(std::string(kRereadStart) + chenelId + std::string(kVariantPart) + variant +
                     std::string(kSizePart) + std::to_string(content.size()));
    store::ScriptRunner runner(db_, tx_);
    // The old items stay when the new script fails.
    Durably(tx_, [&] { StoreContent(tx_, runner, keyText, types == store::kTypeTable, content, host_, true); });
    host_.Progress(1, 1);
    result.end = RereadEnd::Reread;
    result.rowStatus = std::string(store::kStatusReread);
    return result;
}

} // namespace orlamo::net
