// Connection, transactions and statements over the engine's interfaces; parameters and result rows as values.
#include "store/database.h"

#include "platform/installation_settings.h"
#include "store/engine.h"
#include "store/open_marker.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orlamo::store {

namespace detail {

struct Connection {
    Firebird::IAttachment* att = nullptr;
    // The server went away: the attachment and its transactions were given up, and the next use attaches again.
    bool lost = false;
    unsigned generation = 0; // counts the attachments made, so that what belongs to a former one is told apart
    std::string location, user, password;
    std::string openMarker;                      // see Database::KeepOpenMarker
    std::vector<TransactionState*> transactions; // every live transaction bound here, for the default action
    std::chrono::milliseconds scopedLimit{0};    // a StatementDeadline's, while one lives (0: none)
};

struct TransactionState {
    std::shared_ptr<Connection> conn;
    Firebird::ITransaction* tra = nullptr;
    std::vector<unsigned char> tpb;
    bool resume = false; // was active when the server went away: starts again on its next use
};

// Where one output column lies in the message buffer, read from the metadata once at preparation.
struct OutColumn {
    unsigned type = 0; // SQL_* without the null flag
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
    // The long form of an inline blob (see InlineBlob): read only when the short form before it is null.
    bool longForm = false;
};

struct StatementState {
    std::shared_ptr<TransactionState> tx;
    unsigned generation = 0; // the attachment it was prepared on
    OwnedStatement stmt;
    Released<Firebird::IMessageMetadata> inMeta;
    Released<Firebird::IMessageMetadata> outMeta; // the statement's output, coerced to the kinds Value holds
    std::vector<OutColumn> outColumns;            // its layout, so that a row is decoded without engine calls
    unsigned outLength = 0;
    unsigned type = 0;
    unsigned flags = 0;
    unsigned inCount = 0;
    std::shared_ptr<const std::vector<std::string>> names;
    // The input layout of the last execution, kept while the next parameters fit it (same kinds, texts no longer
    // than the room it has), so that a statement run for many rows builds its input message once.
    struct InputSlot {
        unsigned type = 0; // SQL_* with the null flag, as given to the engine
        unsigned room = 0; // bytes of a text
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    Released<Firebird::IMessageMetadata> inputMeta;
    std::vector<InputSlot> inputSlots;
    std::vector<unsigned char> inputBuf;
};

} // namespace detail

using namespace detail;

bool IsRemoteLocation(const std::string& location) {
    return !location.empty() && location.front() != '/' && location.find(':') != std::string::npos;
}

namespace {
std::atomic<int> g_localCachePages{0};
std::atomic<long long> g_exchangeDeadlineMs{platform::kDefaultExchangeTimeoutSeconds * 1000LL};
} // namespace

void SetLocalStoreCachePages(int pages) {
    g_localCachePages = pages;
}

void SetExchangeDeadline(std::chrono::milliseconds limit) {
    g_exchangeDeadlineMs = limit.count();
}

std::chrono::milliseconds ExchangeDeadline() {
    return std::chrono::milliseconds(g_exchangeDeadlineMs.load());
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a cancelled call may still take before its connection is cut: the server got the request to stop yet
// does not answer (stopped, or its machine gone without a word on the network).
std::chrono::milliseconds CutGrace(std::chrono::milliseconds limit) {
    return std::min<std::chrono::milliseconds>(limit, std::chrono::seconds(5));
}

// The longest one call on the connection may run: a StatementDeadline's, and on a server the exchange deadline.
std::chrono::milliseconds CallLimit(const Connection& c) {
    std::chrono::milliseconds limit = c.scopedLimit;
    if (IsRemoteLocation(c.location)) {
        const std::chrono::milliseconds exchange = ExchangeDeadline();
        if (exchange.count() > 0 && (limit.count() == 0 || exchange < limit)) limit = exchange;
    }
    return limit;
}

// One engine call in progress on an attachment, while the watchdog times it.
struct WatchedCall {
    Firebird::IAttachment* att = nullptr;
    Clock::time_point cancelAt, cutAt;
    int sent = 0; // 1: asked to stop (fb_cancel_raise); 2: connection cut (fb_cancel_abort)
    // Only a connection to a server is cut: the embedded engine stops at its next check of the request, and an
    // attachment of it shut down under a running call was seen to leave the client library locked.
    bool mayCut = false;
};

// One thread for the whole process that cancels the calls that outlive their deadline. The requests to a server
// are made from threads of their own, each holding a reference to the attachment: a request to a server that does
// not answer may wait itself, and must neither hold up the cut that follows nor outlive the attachment.
class Watchdog {
public:
    // Never destroyed: a connection ended by a static destructor still finds it, and the thread just waits.
    static Watchdog& Get() {
        static Watchdog* dog = new Watchdog;
        return *dog;
    }
    void Add(WatchedCall* call) {
        bool wake = false;
        {
            const std::lock_guard lock(m_);
            calls_.push_back(call);
            if (!started_) std::thread([this] { Run(); }).detach();
            started_ = true;
            // The dog is woken only for a call due before it looks again: calls with one limit come due in the
            // order they start, so a run of calls costs no thread switch each.
            wake = call->cancelAt < wakeAt_;
            if (wake) wakeAt_ = call->cancelAt;
        }
        if (wake) cv_.notify_all();
    }
    void Remove(WatchedCall* call) {
        const std::lock_guard lock(m_);
        calls_.erase(std::remove(calls_.begin(), calls_.end(), call), calls_.end());
    }

private:
    void Run() {
        std::unique_lock lock(m_);
        for (;;) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (WatchedCall* call : calls_) {
                const Clock::time_point due = call->sent == 0 ? call->cancelAt : call->cutAt;
                if (call->sent == 1 && !call->mayCut) continue;
                if (call->sent < 2 && due <= now) {
                    const int kind = ++call->sent == 1 ? fb_cancel_raise : fb_cancel_abort;
                    Firebird::IAttachment* att = call->att;
                    if (!call->mayCut) {
                        // The embedded engine only marks the request: asked here, while the call is still known
                        // to run, no later call of the attachment is stopped in its stead.
                        QuietStatus st;
                        att->cancelOperation(st.get(), kind);
                        continue;
                    }
                    att->addRef();
                    std::thread([att, kind] {
                        QuietStatus st;
                        att->cancelOperation(st.get(), kind);
                        att->release();
                    }).detach();
                }
                if (call->sent == 0 || (call->sent == 1 && call->mayCut))
                    next = std::min(next, call->sent == 0 ? call->cancelAt : call->cutAt);
            }
            wakeAt_ = next;
            if (next == Clock::time_point::max()) {
                cv_.wait(lock);
            } else {
                cv_.wait_until(lock, next);
            }
            wakeAt_ = Clock::time_point::min(); // looking now: every call added meanwhile is seen
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<WatchedCall*> calls_;
    bool started_ = false;
    Clock::time_point wakeAt_ = Clock::time_point::min(); // when the dog looks next (min: it is looking now)
};

// Times the engine calls made on the connection's attachment while it lives (none when the connection has no
// deadline). The innermost one of a thread can be paused (PausedWatch) while code of the caller runs.
class CallWatch {
public:
    explicit CallWatch(const Connection& c) : limit_(CallLimit(c)), outer_(current_) {
        current_ = this;
        if (limit_.count() > 0 && c.att) {
            call_.att = c.att;
            call_.mayCut = IsRemoteLocation(c.location);
            Start();
        }
    }
    ~CallWatch() {
        Stop();
        current_ = outer_;
    }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    void Stop() {
        if (running_) Watchdog::Get().Remove(&call_);
        running_ = false;
    }
    void Start() {
        if (!call_.att || running_) return;
        call_.cancelAt = Clock::now() + limit_;
        call_.cutAt = call_.cancelAt + CutGrace(limit_);
        call_.sent = 0;
        running_ = true;
        Watchdog::Get().Add(&call_);
    }
    static CallWatch* Current() { return current_; }

private:
    std::chrono::milliseconds limit_;
    CallWatch* outer_;
    WatchedCall call_;
    bool running_ = false;
    static thread_local CallWatch* current_;
};

thread_local CallWatch* CallWatch::current_ = nullptr;

// The calls of a thread's current watch are not timed while it lives; once it ends, they are again, from then on.
class PausedWatch {
public:
    PausedWatch() : watch_(CallWatch::Current()) {
        if (watch_) watch_->Stop();
    }
    ~PausedWatch() {
        if (watch_) watch_->Start();
    }
    PausedWatch(const PausedWatch&) = delete;
    PausedWatch& operator=(const PausedWatch&) = delete;

private:
    CallWatch* watch_;
};

} // namespace

namespace {

std::string ProvidersConfig(const std::string& location) {
    return IsRemoteLocation(location) ? "Providers=Remote" : "Providers=Engine12";
}

constexpr unsigned kDialect = 3;
constexpr unsigned kMaxVarying = 32765;
// The alias of an inline blob's long form (see InlineBlob and DecodeRow).
constexpr std::string_view kLongFormAlias = "ORLAMO_LONG_FORM";

void Unregister(TransactionState* s) {
    if (!s || !s->conn) return;
    auto& list = s->conn->transactions;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

// The transaction's default action, for paths that must not throw: commit, else give the work up.
void EndQuietly(TransactionState& s) {
    if (!s.tra) return;
    const std::optional<CallWatch> watch = s.conn ? std::optional<CallWatch>(std::in_place, *s.conn) : std::nullopt;
    QuietStatus st;
    s.tra->commit(st.get());
    if (st.failed()) {
        QuietStatus st2;
        s.tra->rollback(st2.get());
        if (st2.failed()) s.tra->release();
    }
    s.tra = nullptr;
}

void WriteOpenMarker(const Connection& c) {
    if (!c.openMarker.empty()) MarkOpen(c.openMarker, static_cast<long>(getpid()));
}

void RemoveOpenMarker(const Connection& c) {
    if (!c.openMarker.empty()) UnmarkOpen(c.openMarker, static_cast<long>(getpid()));
}

void DetachQuietly(Connection& c) {
    for (TransactionState* t : c.transactions)
        EndQuietly(*t);
    if (c.att) {
        const CallWatch watch(c);
        QuietStatus st;
        c.att->detach(st.get());
        if (st.failed()) {
            c.att->release();
        } else {
            RemoveOpenMarker(c);
        }
        c.att = nullptr;
    }
}

std::vector<unsigned char> Dpb(const std::string& location, const std::string& user, const std::string& password,
                               const CreateOptions* create) {
    Status st;
    const Disposed<Firebird::IXpbBuilder> b(Util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::DPB, nullptr, 0));
    b->insertString(st.get(), isc_dpb_user_name, user.c_str());
    b->insertString(st.get(), isc_dpb_password, password.c_str());
    std::string config = ProvidersConfig(location);
    // The cache of a local store; a server decides its own.
    if (const int pages = g_localCachePages.load(); pages > 0 && !IsRemoteLocation(location))
        config += "\nDefaultDbCachePages = " + std::to_string(pages);
    b->insertString(st.get(), isc_dpb_config, config.c_str());
    if (IsRemoteLocation(location)) {
        const long long ms = ExchangeDeadline().count();
        if (ms > 0) b->insertInt(st.get(), isc_dpb_connect_timeout, static_cast<int>((ms + 999) / 1000));
    }
    // The file name is UTF-8 as the file system holds it, whatever the process's locale (a C locale would refuse
    // every name with a Cyrillic letter).
    b->insertTag(st.get(), isc_dpb_utf8_filename);
    if (create) {
        b->insertInt(st.get(), isc_dpb_sql_dialect, kDialect);
        if (create->pageSize > 0) b->insertInt(st.get(), isc_dpb_page_size, create->pageSize);
        if (!create->charset.empty()) b->insertString(st.get(), isc_dpb_set_db_charset, create->charset.c_str());
    }
    const unsigned char* p = b->getBuffer(st.get());
    return std::vector<unsigned char>(p, p + b->getBufferLength(st.get()));
}

// Little helpers over a message buffer; offsets come from the engine's metadata.
template <class T> T Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> void StoreAt(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

ISC_QUAD WriteBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const std::string& bytes) {
    Status st;
    ISC_QUAD id{};
    OwnedBlob blob(att->createBlob(st.get(), tra, &id, 0, nullptr));
    for (std::size_t at = 0; at < bytes.size();) {
        unsigned n = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 32768));
        blob->putSegment(st.get(), n, bytes.data() + at);
        at += n;
    }
    blob->close(st.get());
    blob.release(); // closed, and with it freed
    return id;
}

std::string ReadBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id) {
    Status st;
    OwnedBlob blob(att->openBlob(st.get(), tra, &id, 0, nullptr));
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        int r = blob->getSegment(st.get(), sizeof buf, buf, &got);
        if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
        out.append(buf, got);
    }
    blob->close(st.get());
    blob.release(); // closed, and with it freed
    return out;
}

// The input message of one execution: the statement's kept layout and buffer, filled with the parameters.
struct Input {
    Firebird::IMessageMetadata* meta = nullptr;
    unsigned char* buf = nullptr;
};

// Room for a text of n bytes: a power of two from 32 bytes on, so texts of similar length share one layout.
unsigned TextRoom(std::size_t n) {
    unsigned room = 32;
    while (room < n)
        room *= 2;
    return std::min(room, kMaxVarying);
}

// The slot a parameter needs (offsets are filled in from the metadata): the engine converts each value to the
// marker's type as it converts literals. Short texts travel as text and the engine makes the blob; long ones
// for blob columns are written by us.
StatementState::InputSlot SlotFor(const Value& v, unsigned markerType, unsigned index) {
    switch (v.kind()) {
    case Value::Kind::Null:
        return {markerType | 1u};
    case Value::Kind::Int:
        return {SQL_INT64 | 1u};
    case Value::Kind::Date:
        return {SQL_TYPE_DATE | 1u};
    case Value::Kind::Bytes:
        break;
    }
    const std::size_t n = v.AsBytes().size();
    if (markerType == SQL_BLOB && n > kMaxVarying) return {SQL_BLOB | 1u};
    if (n > kMaxVarying)
        throw StoreError("parameter " + std::to_string(index + 1) + " is longer than " + std::to_string(kMaxVarying) +
                         " bytes");
    return {SQL_VARYING | 1u, TextRoom(n)};
}

void BuildLayout(StatementState& s, std::vector<StatementState::InputSlot> slots) {
    Status st;
    const Released<Firebird::IMetadataBuilder> b(s.inMeta->getBuilder(st.get()));
    for (unsigned i = 0; i < slots.size(); ++i) {
        const unsigned type = slots[i].type;
        b->setType(st.get(), i, type);
        switch (type & ~1u) {
        case SQL_INT64:
            b->setLength(st.get(), i, sizeof(ISC_INT64));
            b->setScale(st.get(), i, 0);
            break;
        case SQL_TYPE_DATE:
            b->setLength(st.get(), i, sizeof(ISC_DATE));
            break;
        case SQL_VARYING:
            if (slots[i].room == 0) break; // a null for a text marker keeps the marker's own length
            b->setLength(st.get(), i, slots[i].room);
            b->setCharSet(st.get(), i, 0);
            b->setScale(st.get(), i, 0);
            break;
        case SQL_BLOB:
            b->setLength(st.get(), i, sizeof(ISC_QUAD));
            break;
        }
    }
    s.inputMeta.reset(b->getMetadata(st.get()));
    for (unsigned i = 0; i < slots.size(); ++i) {
        slots[i].offset = s.inputMeta->getOffset(st.get(), i);
        slots[i].nullOffset = s.inputMeta->getNullOffset(st.get(), i);
    }
    s.inputSlots = std::move(slots);
    s.inputBuf.assign(s.inputMeta->getMessageLength(st.get()), 0);
}

void BuildInput(StatementState& s, const Params& params, Input& in) {
    if (params.size() != s.inCount)
        throw StoreError("the statement takes " + std::to_string(s.inCount) + " parameters, " +
                         std::to_string(params.size()) + " given");
    if (s.inCount == 0) return;
    Status st;
    bool fits = s.inputSlots.size() == s.inCount;
    std::vector<StatementState::InputSlot> slots;
    slots.reserve(s.inCount);
    for (unsigned i = 0; i < s.inCount; ++i) {
        slots.push_back(SlotFor(params[i], s.inMeta->getType(st.get(), i) & ~1u, i));
        if (fits) {
            const auto& kept = s.inputSlots[i];
            fits = kept.type == slots[i].type && kept.room >= slots[i].room; // a null fits any slot of its type
        }
    }
    if (!fits) BuildLayout(s, std::move(slots));

    in.meta = s.inputMeta.get();
    in.buf = s.inputBuf.data();
    Firebird::IAttachment* att = s.tx->conn->att;
    for (unsigned i = 0; i < s.inCount; ++i) {
        const Value& v = params[i];
        const StatementState::InputSlot& slot = s.inputSlots[i];
        unsigned char* data = in.buf + slot.offset;
        StoreAt<ISC_SHORT>(in.buf + slot.nullOffset, v.IsNull() ? -1 : 0);
        switch (v.kind()) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Int:
            StoreAt<ISC_INT64>(data, v.AsInt());
            break;
        case Value::Kind::Date: {
            const Date d = v.AsDate();
            StoreAt<ISC_DATE>(data, Util()->encodeDate(static_cast<unsigned>(d.y), static_cast<unsigned>(d.m),
                                                       static_cast<unsigned>(d.d)));
            break;
        }
        case Value::Kind::Bytes:
            if ((slot.type & ~1u) == SQL_BLOB) {
                StoreAt<ISC_QUAD>(data, WriteBlob(att, s.tx->tra, v.AsBytes()));
            } else {
                const std::string& bytes = v.AsBytes();
                StoreAt<ISC_USHORT>(data, static_cast<ISC_USHORT>(bytes.size()));
                std::memcpy(data + sizeof(ISC_USHORT), bytes.data(), bytes.size());
            }
            break;
        }
    }
}

// Output columns keep the kinds Value holds; every other engine type is asked for in its text form.
Released<Firebird::IMessageMetadata> CoerceOutput(Firebird::IMessageMetadata* out) {
    Status st;
    const unsigned count = out->getCount(st.get());
    const Released<Firebird::IMetadataBuilder> b(out->getBuilder(st.get()));
    for (unsigned i = 0; i < count; ++i) {
        const unsigned t = out->getType(st.get(), i) & ~1u;
        const int scale = out->getScale(st.get(), i);
        const bool whole = (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) && scale == 0;
        if (whole || t == SQL_TYPE_DATE || t == SQL_BLOB || t == SQL_TEXT || t == SQL_VARYING) {
            b->setType(st.get(), i, t | 1u);
        } else {
            b->setType(st.get(), i, SQL_VARYING | 1u);
            b->setLength(st.get(), i, 64);
            b->setCharSet(st.get(), i, 0);
            b->setScale(st.get(), i, 0);
        }
    }
    return Released<Firebird::IMessageMetadata>(b->getMetadata(st.get()));
}

Row DecodeRow(StatementState& s, const std::vector<unsigned char>& buf) {
    std::vector<Value> values;
    values.reserve(s.outColumns.size());
    for (const OutColumn& c : s.outColumns) {
        if (Load<ISC_SHORT>(buf.data() + c.nullOffset) != 0 || (c.longForm && !values.back().IsNull())) {
            values.emplace_back();
            continue;
        }
        const unsigned char* p = buf.data() + c.offset;
        switch (c.type) {
        case SQL_SHORT:
            values.emplace_back(static_cast<std::int64_t>(Load<ISC_SHORT>(p)));
            break;
        case SQL_LONG:
            values.emplace_back(static_cast<std::int64_t>(Load<ISC_LONG>(p)));
            break;
        case SQL_INT64:
            values.emplace_back(static_cast<std::int64_t>(Load<ISC_INT64>(p)));
            break;
        case SQL_TYPE_DATE: {
            unsigned y = 0, mo = 0, d = 0;
            Util()->decodeDate(Load<ISC_DATE>(p), &y, &mo, &d);
            values.emplace_back(Date{static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d)});
            break;
        }
        case SQL_TEXT:
            values.emplace_back(std::string(reinterpret_cast<const char*>(p), c.length));
            break;
        case SQL_VARYING:
            values.emplace_back(
                std::string(reinterpret_cast<const char*>(p + sizeof(ISC_USHORT)), Load<ISC_USHORT>(p)));
            break;
        case SQL_BLOB:
            values.emplace_back(ReadBlob(s.tx->conn->att, s.tx->tra, Load<ISC_QUAD>(p)));
            break;
        default:
            values.emplace_back();
        }
    }
    return Row(s.names, std::move(values));
}

void AttachAgain(Connection& c) {
    Guarded([&] {
        Status st;
        std::vector<unsigned char> dpb = Dpb(c.location, c.user, c.password, nullptr);
        const Released<Firebird::IProvider> provider(Master()->getDispatcher());
        c.att = provider->attachDatabase(st.get(), c.location.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    c.lost = false;
    ++c.generation;
    WriteOpenMarker(c);
}

void StartOn(TransactionState& s) {
    Guarded([&] {
        Status st;
        s.tra = s.conn->att->startTransaction(st.get(), static_cast<unsigned>(s.tpb.size()), s.tpb.data());
    });
    s.resume = false;
}

// The connection's server is gone: nothing can be ended there any more (the server rolls back what was
// pending), so the transactions and the attachment are given up without a word to it. Transactions that were
// active start again on their next use, once the server answers again.
void Abandon(Connection& c) {
    for (TransactionState* t : c.transactions) {
        if (!t->tra) continue;
        t->tra->release();
        t->tra = nullptr;
        t->resume = true;
    }
    if (c.att) {
        c.att->release();
        c.att = nullptr;
    }
    c.lost = true;
}

// Runs f, an engine call on the connection's current attachment; a failure that says the connection is gone
// gives the attachment up (see Abandon) before it travels on.
template <class F> decltype(auto) GuardedOn(Connection& c, F&& f) {
    const unsigned generation = c.generation;
    const CallWatch watch(c);
    try {
        return Guarded(std::forward<F>(f));
    } catch (const StoreError& e) {
        if (IsConnectionLost(e) && c.generation == generation && c.att) Abandon(c);
        throw;
    }
}

// A transaction in use must be active on an attached database. After the server went away, its next use
// attaches again (a StoreError that IsConnectionLost tells while the server does not answer) and starts anew the
// transactions that were active then.
void CheckActive(TransactionState& s) {
    if (!s.conn) throw StoreError("the database is not connected");
    if (s.conn->lost) AttachAgain(*s.conn);
    if (!s.conn->att) throw StoreError("the database is not connected");
    if (!s.tra && s.resume) GuardedOn(*s.conn, [&] { StartOn(s); });
    if (!s.tra) throw StoreError("the transaction is not active");
}

// A statement runs only on the attachment it was prepared on: one prepared before the server went away is
// prepared again by its owner.
void CheckCurrent(StatementState& s) {
    CheckActive(*s.tx);
    if (s.generation != s.tx->conn->generation)
        throw StoreError("the statement was prepared on a connection to the server that is gone",
                         {isc_lost_db_connection});
}

} // namespace

// ---- Database

Database::Database() : c_(std::make_shared<Connection>()) {}

Database::~Database() {
    if (c_) DetachQuietly(*c_);
}

Database::Database(Database&& o) noexcept : c_(std::exchange(o.c_, std::make_shared<Connection>())) {}

Database& Database::operator=(Database&& o) noexcept {
    if (this == &o) return *this;
    DetachQuietly(*c_);
    // Transactions bound to this object stay bound to it; those of `o` follow its connection here.
    Connection& from = *o.c_;
    c_->att = std::exchange(from.att, nullptr);
    c_->location = std::move(from.location);
    c_->user = std::move(from.user);
    c_->password = std::move(from.password);
    c_->openMarker = std::move(from.openMarker);
    from.openMarker.clear();
    for (TransactionState* t : from.transactions) {
        t->conn = c_;
        c_->transactions.push_back(t);
    }
    from.transactions.clear();
    return *this;
}

Database Database::Attach(const std::string& location, const std::string& user, const std::string& password) {
    Database db;
    db.c_->location = location;
    db.c_->user = user;
    db.c_->password = password;
    db.Connect();
    return db;
}

Database Database::Create(const std::string& location, const std::string& user, const std::string& password,
                          const CreateOptions& options) {
    Database db;
    db.c_->location = location;
    db.c_->user = user;
    db.c_->password = password;
    Guarded([&] {
        Status st;
        std::vector<unsigned char> dpb = Dpb(location, user, password, &options);
        const Released<Firebird::IProvider> provider(Master()->getDispatcher());
        db.c_->att =
            provider->createDatabase(st.get(), location.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    });
    return db;
}

void Database::Connect() {
    if (!c_) throw StoreError("the database object was moved from");
    if (c_->att) return;
    AttachAgain(*c_);
}

void Database::Detach() {
    if (!c_ || !c_->att) return;
    const CallWatch watch(*c_);
    Guarded([&] {
        Status st;
        for (TransactionState* t : c_->transactions) {
            if (!t->tra) continue;
            t->tra->commit(st.get());
            t->tra = nullptr;
        }
        c_->att->detach(st.get());
        c_->att = nullptr;
    });
    RemoveOpenMarker(*c_);
}

void Database::Drop() {
    if (!c_ || !c_->att) throw StoreError("the database is not connected");
    const CallWatch watch(*c_);
    Guarded([&] {
        Status st;
        for (TransactionState* t : c_->transactions) {
            if (!t->tra) continue;
            t->tra->rollback(st.get());
            t->tra = nullptr;
        }
        c_->att->dropDatabase(st.get()); // and with it the attachment is released
        c_->att = nullptr;
    });
    RemoveOpenMarker(*c_);
}

void Database::KeepOpenMarker(std::string path) {
    if (!c_) throw StoreError("the database object was moved from");
    c_->openMarker = std::move(path);
    if (c_->att) WriteOpenMarker(*c_);
}

bool Database::Attached() const {
    return c_ && c_->att;
}

const std::string& Database::Location() const {
    static const std::string none;
    return c_ ? c_->location : none;
}

// ---- Transaction

Transaction::Transaction(Database& db, TransactionOptions options) : s_(std::make_shared<TransactionState>()) {
    if (!db.c_) throw StoreError("the database object was moved from");
    s_->tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
               static_cast<unsigned char>(options.wait ? isc_tpb_wait : isc_tpb_nowait)};
    for (const std::string& table : options.protectedTables) {
        if (table.empty() || table.size() > 63) throw StoreError("no table name to reserve: '" + table + "'");
        s_->tpb.push_back(isc_tpb_lock_write);
        s_->tpb.push_back(static_cast<unsigned char>(table.size()));
        s_->tpb.insert(s_->tpb.end(), table.begin(), table.end());
        s_->tpb.push_back(isc_tpb_protected);
    }
    s_->conn = db.c_;
    s_->conn->transactions.push_back(s_.get());
}

Transaction::~Transaction() {
    if (!s_) return;
    EndQuietly(*s_);
    Unregister(s_.get());
}

Transaction::Transaction(Transaction&& o) noexcept = default;

Transaction& Transaction::operator=(Transaction&& o) noexcept {
    if (this == &o) return *this;
    if (s_) {
        EndQuietly(*s_);
        Unregister(s_.get());
    }
    s_ = std::move(o.s_);
    return *this;
}

void Transaction::Start() {
    if (!s_) throw StoreError("the transaction object was moved from");
    if (s_->tra) return;
    if (s_->conn->lost) AttachAgain(*s_->conn);
    if (!s_->conn->att) throw StoreError("the database is not connected");
    GuardedOn(*s_->conn, [&] { StartOn(*s_); });
}

void Transaction::Commit() {
    if (!s_ || (!s_->tra && !s_->resume)) throw StoreError("the transaction is not active");
    CheckActive(*s_);
    GuardedOn(*s_->conn, [&] {
        Status st;
        s_->tra->commit(st.get());
        s_->tra = nullptr;
    });
}

void Transaction::CommitRetaining() {
    if (!s_ || (!s_->tra && !s_->resume)) throw StoreError("the transaction is not active");
    CheckActive(*s_);
    GuardedOn(*s_->conn, [&] {
        Status st;
        s_->tra->commitRetaining(st.get());
    });
}

void Transaction::Rollback() {
    if (s_) s_->resume = false; // what it held is gone with the server anyway
    if (!s_ || !s_->tra) return;
    GuardedOn(*s_->conn, [&] {
        Status st;
        s_->tra->rollback(st.get());
        s_->tra = nullptr;
    });
}

bool Transaction::Active() const {
    return s_ && s_->tra && s_->conn && s_->conn->att;
}

void Transaction::RunControl(const std::string& sql) {
    if (!s_) throw StoreError("the transaction object was moved from");
    CheckActive(*s_);
    GuardedOn(*s_->conn, [&] {
        Status st;
        s_->conn->att->execute(st.get(), s_->tra, static_cast<unsigned>(sql.size()), sql.c_str(), kDialect, nullptr,
                               nullptr, nullptr, nullptr);
    });
}

// ---- Savepoint

Savepoint::Savepoint(Transaction& tx) : tx_(tx) {
    static std::atomic<unsigned> serial{0};
    name_ = "ORLAMO_SP_" + std::to_string(++serial);
    tx_.Start();
    tx_.RunControl("SAVEPOINT " + name_);
}

Savepoint::~Savepoint() {
    if (!open_) return;
    try {
        Undo();
    } catch (const std::exception&) {
        // nothing more can be done on this path
    }
}

void Savepoint::Release() {
    if (!open_) return;
    open_ = false;
    tx_.RunControl("RELEASE SAVEPOINT " + name_ + " ONLY");
}

void Savepoint::Undo() {
    if (!open_) return;
    open_ = false;
    try {
        tx_.RunControl("ROLLBACK TO SAVEPOINT " + name_);
        tx_.RunControl("RELEASE SAVEPOINT " + name_ + " ONLY");
    } catch (const StoreError&) {
        // The point is gone: only the whole transaction can still be undone.
        tx_.Rollback();
        tx_.Start();
    }
}

// ---- StatementDeadline

StatementDeadline::StatementDeadline(Transaction& tx, std::chrono::milliseconds limit) {
    if (!tx.s_ || !tx.s_->conn) throw StoreError("the transaction object was moved from");
    c_ = tx.s_->conn;
    previous_ = c_->scopedLimit;
    if (limit.count() > 0 && (previous_.count() == 0 || limit < previous_)) c_->scopedLimit = limit;
}

StatementDeadline::~StatementDeadline() {
    c_->scopedLimit = previous_;
}

// ---- Statement

Statement::Statement(Transaction& tx, std::string_view sql) : s_(std::make_unique<StatementState>()) {
    if (!tx.s_) throw StoreError("the transaction object was moved from");
    CheckActive(*tx.s_);
    s_->tx = tx.s_;
    s_->generation = tx.s_->conn->generation;
    GuardedOn(*s_->tx->conn, [&] {
        Status st;
        s_->stmt.reset(s_->tx->conn->att->prepare(st.get(), s_->tx->tra, static_cast<unsigned>(sql.size()), sql.data(),
                                                  kDialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        s_->type = s_->stmt->getType(st.get());
        if (s_->type == isc_info_sql_stmt_start_trans || s_->type == isc_info_sql_stmt_commit ||
            s_->type == isc_info_sql_stmt_rollback)
            throw StoreError("transaction control is not executed as a statement: " + std::string(sql));
        s_->flags = s_->stmt->getFlags(st.get());
        s_->inMeta.reset(s_->stmt->getInputMetadata(st.get()));
        s_->inCount = s_->inMeta->getCount(st.get());
        const Released<Firebird::IMessageMetadata> out(s_->stmt->getOutputMetadata(st.get()));
        s_->outMeta = CoerceOutput(out.get());
        s_->outLength = s_->outMeta->getMessageLength(st.get());
        for (unsigned i = 0, n = s_->outMeta->getCount(st.get()); i < n; ++i) {
            s_->outColumns.push_back({s_->outMeta->getType(st.get(), i) & ~1u, s_->outMeta->getOffset(st.get(), i),
                                      s_->outMeta->getNullOffset(st.get(), i), s_->outMeta->getLength(st.get(), i)});
        }
        auto names = std::make_shared<std::vector<std::string>>();
        for (unsigned i = 0, n = out->getCount(st.get()); i < n; ++i)
            names->push_back(out->getAlias(st.get(), i));
        for (std::size_t i = 1; i < s_->outColumns.size(); ++i)
            s_->outColumns[i].longForm = s_->outColumns[i].type == SQL_BLOB && (*names)[i] == kLongFormAlias;
        s_->names = std::move(names);
    });
}

Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

void Statement::RunIn(Transaction& tx) {
    if (!tx.s_) throw StoreError("the transaction object was moved from");
    if (tx.s_ == s_->tx) return;
    if (tx.s_->conn != s_->tx->conn) throw StoreError("the statement was prepared on another connection");
    s_->tx = tx.s_;
}

bool Statement::PreparedBeforeAttachingAgain() const {
    return s_->generation != s_->tx->conn->generation;
}

unsigned Statement::Type() const {
    return s_->type;
}

unsigned Statement::ParamCount() const {
    return s_->inCount;
}

void Statement::Execute(const Params& params) {
    if (s_->flags & Firebird::IStatement::FLAG_HAS_CURSOR) {
        Query(params);
        return;
    }
    CheckCurrent(*s_);
    GuardedOn(*s_->tx->conn, [&] {
        Input in;
        BuildInput(*s_, params, in);
        Status st;
        s_->stmt->execute(st.get(), s_->tx->tra, in.meta, in.buf, nullptr, nullptr);
    });
}

std::vector<Row> Statement::Query(const Params& params) {
    std::vector<Row> rows;
    ForEachRow(params, [&](Row&& row) { rows.push_back(std::move(row)); });
    return rows;
}

void Statement::ForEachRow(const Params& params, const std::function<void(Row&&)>& onRow) {
    CheckCurrent(*s_);
    GuardedOn(*s_->tx->conn, [&] {
        Input in;
        BuildInput(*s_, params, in);
        Status st;
        void* inBuf = in.buf;
        std::vector<unsigned char> buf(s_->outLength);
        if (s_->flags & Firebird::IStatement::FLAG_HAS_CURSOR) {
            OwnedCursor rs(s_->stmt->openCursor(st.get(), s_->tx->tra, in.meta, inBuf, s_->outMeta.get(), 0));
            try {
                while (rs->fetchNext(st.get(), buf.data()) == Firebird::IStatus::RESULT_OK) {
                    Row row = DecodeRow(*s_, buf);
                    const PausedWatch paused; // the caller's work is not the fetch's
                    onRow(std::move(row));
                }
            } catch (...) {
                // A statement of onRow found the server gone and the attachment was given up: the cursor goes
                // with it, unclosed (closing it on the given-up attachment was seen to hang the client library).
                if (s_->tx->conn->generation != s_->generation || !s_->tx->conn->att) rs.release()->release();
                throw;
            }
            rs->close(st.get());
            rs.release(); // closed, and with it freed
        } else if (!s_->outColumns.empty()) {
            s_->stmt->execute(st.get(), s_->tx->tra, in.meta, inBuf, s_->outMeta.get(), buf.data());
            Row row = DecodeRow(*s_, buf);
            const PausedWatch paused;
            onRow(std::move(row));
        } else {
            s_->stmt->execute(st.get(), s_->tx->tra, in.meta, inBuf, nullptr, nullptr);
        }
    });
}

// ---- RowCursor

struct detail::CursorState {
    StatementState* statement = nullptr;
    OwnedCursor rs;
    std::vector<unsigned char> buf;
};

RowCursor::RowCursor(Statement& statement, const Params& params) : s_(std::make_unique<CursorState>()) {
    StatementState& st = *statement.s_;
    if (!(st.flags & Firebird::IStatement::FLAG_HAS_CURSOR)) throw StoreError("the statement has no result to walk");
    CheckCurrent(st);
    s_->statement = &st;
    s_->buf.resize(st.outLength);
    GuardedOn(*st.tx->conn, [&] {
        Input in;
        BuildInput(st, params, in);
        Status status;
        s_->rs.reset(st.stmt->openCursor(status.get(), st.tx->tra, in.meta, in.buf, st.outMeta.get(), 0));
    });
}

RowCursor::~RowCursor() = default;
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;

std::optional<Row> RowCursor::Next() {
    if (!s_ || !s_->rs) return std::nullopt;
    StatementState& st = *s_->statement;
    return GuardedOn(*st.tx->conn, [&]() -> std::optional<Row> {
        Status status;
        if (s_->rs->fetchNext(status.get(), s_->buf.data()) != Firebird::IStatus::RESULT_OK) {
            s_->rs->close(status.get());
            s_->rs.release(); // closed, and with it freed
            return std::nullopt;
        }
        return DecodeRow(st, s_->buf);
    });
}

void Exec(Transaction& tx, std::string_view sql, const Params& params) {
    Statement(tx, sql).Execute(params);
}

std::vector<Row> Query(Transaction& tx, std::string_view sql, const Params& params) {
    return Statement(tx, sql).Query(params);
}

std::string InlineBlob(std::string_view column) {
    // OCTETS keeps every byte as stored; a cast to NONE turned control characters and bytes above 0x7F into dots.
    // The second column is the blob itself under an alias that tells the row decoder to read it only when the
    // first is null: the engine hands over its id without opening it, so a short text costs one length and one
    // cast, not a second length.
    const std::string c(column), limit = std::to_string(kInlineBlobBytes);
    const std::string name(column.substr(column.rfind('.') == std::string_view::npos ? 0 : column.rfind('.') + 1));
    return "IIF(OCTET_LENGTH(" + c + ") <= " + limit + ", CAST(" + c + " AS VARCHAR(" + limit +
           ") CHARACTER SET OCTETS), NULL) AS " + name + ", " + c + " AS " + std::string(kLongFormAlias);
}

namespace {

std::string ShortBlob(std::string_view column) {
    const std::string c(column);
    const std::string name(column.substr(column.rfind('.') == std::string_view::npos ? 0 : column.rfind('.') + 1));
    return "CAST(" + c + " AS VARCHAR(" + std::to_string(kInlineBlobBytes) + ") CHARACTER SET OCTETS) AS " + name +
           ", CAST(NULL AS BLOB SUB_TYPE 0) AS " + std::string(kLongFormAlias);
}

} // namespace

void ForEachRowShortBlobs(Transaction& tx, const std::function<std::string(BlobForm blob)>& sql, const Params& params,
                          const std::function<void(Row&&)>& onRow, const std::function<void()>& restart) {
    try {
        Statement(tx, sql(&ShortBlob)).ForEachRow(params, onRow);
        return;
    } catch (const StoreError& e) {
        if (!e.HasCode(isc_string_truncation)) throw;
    }
    restart();
    Statement(tx, sql(&InlineBlob)).ForEachRow(params, onRow);
}

const std::string& InlineBlobBytes(const Row& row, std::size_t first) {
    const Value& shortForm = row[first];
    return shortForm.IsNull() ? row[first + 1].BytesOrEmpty() : shortForm.AsBytes();
}

} // namespace orlamo::store
