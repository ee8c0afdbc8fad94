// The connection to the embedded engine, its transactions and statements, as RAII owners over the engine's
// interfaces. The store's file holds bytes without a declared character set: texts go in and come out unchanged.
#pragma once

#include "store/store_error.h"
#include "store/value.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::store {

namespace detail {
struct Connection;
struct TransactionState;
struct StatementState;
struct CursorState;
} // namespace detail

// A location that names a database served over the network ("host:/path", "host/port:path") rather than a file
// of this machine. Local files are opened by the embedded engine only, never looked for on a server; a served
// database only through the network client.
bool IsRemoteLocation(const std::string& location);

// The page cache an embedded store is given by this process's attachments: 0 (the default) leaves the engine's own
// size (2,048 pages). It takes effect when the process opens the store first. A store on a server keeps the cache
// its server gives it.
void SetLocalStoreCachePages(int pages);

// The exchange deadline (the installation's ExchangeTimeout; 300 s until set): one engine call on a store on a
// database server (an attachment, a statement's execution or one fetch, a commit) that has not returned within it
// is cancelled, and when even that finds no answer within a few seconds more (a server that stopped answering),
// the connection is cut: the call fails as for a lost server (IsConnectionLost) and the next use attaches again.
// A StatementDeadline bounds the calls on a store of this machine the same way.
void SetExchangeDeadline(std::chrono::milliseconds limit);
std::chrono::milliseconds ExchangeDeadline();

struct CreateOptions {
    int pageSize = 0;    // 0: the engine's default
    std::string charset; // empty: no declared character set (NONE)
};

// One attachment. A location is a file path or "host:/path" for a database served over the network. Move-only;
// transactions bound to a Database stay bound across Detach() and Connect(). Destroying or detaching a Database
// first commits every transaction still active on it (the transactions' default action).
class Database {
public:
    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    static Database Attach(const std::string& location, const std::string& user, const std::string& password);
    // Creates the file and stays attached to it; refuses a file that already exists.
    static Database Create(const std::string& location, const std::string& user, const std::string& password,
                           const CreateOptions& options = {});

    // Attaches again with the location and credentials of the last Attach/Create; no effect when attached.
    void Connect();
    void Detach();
    // Deletes the database (its file, here or on its server) and detaches; the engine refuses while another
    // attachment is on it. Work pending in the transactions bound here is given up.
    void Drop();
    bool Attached() const;
    const std::string& Location() const;

    // A file that says "this store is open": written now (holding this process's id) and after every Connect(),
    // removed after every clean Detach() and when the object ends with a clean detach. One left behind means the
    // program holding the store ended without closing it.
    void KeepOpenMarker(std::string path);

private:
    friend class Transaction;
    std::shared_ptr<detail::Connection> c_;
};

// How a transaction meets the locks of others.
struct TransactionOptions {
    // A row another transaction has changed and not committed: wait until it ends, or fail at once (a StoreError
    // that IsRowHeldElsewhere tells apart).
    bool wait = true;
    // Tables reserved for this transaction's writes from its start (protected write: others may read them, and
    // wait to write them, or to reserve them, until this transaction ends).
    std::vector<std::string> protectedTables;
};

// A transaction on one Database, started and ended any number of times: read committed (record versions), so
// changes others commit to a shared database show up in the one long-lived transaction; by default it waits on
// locks. Its default action is commit: work pending when the object dies or the database detaches is committed.
// Move-only.
class Transaction {
public:
    explicit Transaction(Database& db, TransactionOptions options = {});
    ~Transaction();
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;

    void Start(); // no effect when already active
    void Commit();
    void CommitRetaining(); // makes the work durable and keeps the transaction (and its cursors) going
    void Rollback();
    bool Active() const;

private:
    friend class Savepoint;
    friend class StatementDeadline;
    void RunControl(const std::string& sql);

public:
private:
    friend class Statement;
    std::shared_ptr<detail::TransactionState> s_;
};

// A point inside the active transaction that the work after it can be rolled back to, alone: what the
// transaction held before stays pending. Unless Release() was called, the destructor rolls back to it (on an
// exception, say); when the point is gone (a commit in between), that falls back to rolling back the whole
// transaction and starting it again.
class Savepoint {
public:
    explicit Savepoint(Transaction& tx);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void Release(); // keeps the work (it stays pending in the transaction)
    void Undo();    // rolls the work back to the point and keeps the transaction going

private:
    Transaction& tx_;
    std::string name_;
    bool open_ = true;
};

// While it lives, every engine call on the transaction's connection, on a server or on this machine, that has not
// returned within `limit` is cancelled (a StoreError with isc_cancelled; the statement's own work is undone, the
// transaction goes on), and cut as ExchangeDeadline says when it still does not return; with a tighter deadline of
// the connection's own, that one holds. Calls made by a ForEachRow callback are timed each on its own, not as part of
// the fetch that handed the row over. For the statements of a server's script.
class StatementDeadline {
public:
    explicit StatementDeadline(Transaction& tx, std::chrono::milliseconds limit = ExchangeDeadline());
    ~StatementDeadline();
    StatementDeadline(const StatementDeadline&) = delete;
    StatementDeadline& operator=(const StatementDeadline&) = delete;

private:
    std::shared_ptr<detail::Connection> c_;
    std::chrono::milliseconds previous_;
};

// One prepared statement, executed any number of times in the transaction it was prepared for. Parameters are
// bound to the statement's "?" markers in order: integers, dates, bytes (into text columns, or as untyped blobs
// into blob columns) and null; the engine converts to the column type as it would a literal.
// Transaction control (COMMIT, ROLLBACK, SET TRANSACTION) is refused: use Transaction. A statement lives no longer
// than the attachment it was prepared on: prepare again after Detach() and Connect().
class Statement {
public:
    Statement(Transaction& tx, std::string_view sql);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    void Execute(const Params& params = {});
    std::vector<Row> Query(const Params& params = {});
    // As Query, but each row is handed to `onRow` as it is fetched instead of being collected, so a result of any
    // size is walked in constant memory. The statements `onRow` runs in the same transaction see the rows as they
    // are then; an exception from `onRow` closes the cursor and travels on.
    void ForEachRow(const Params& params, const std::function<void(Row&&)>& onRow);
    // From now on the statement runs in `tx`, another transaction of the connection it was prepared on: a
    // statement outlives the transactions it runs in.
    void RunIn(Transaction& tx);
    // The connection has attached again since the statement was prepared (after losing its server): it no longer
    // runs, and is prepared anew.
    bool PreparedBeforeAttachingAgain() const;
    // The engine's statement type (isc_info_sql_stmt_*): ddl, select, insert...
    unsigned Type() const;
    unsigned ParamCount() const;

private:
    friend class RowCursor;
    std::unique_ptr<detail::StatementState> s_;
};

// The rows of one execution of a statement that has a result, fetched one at a time as the caller asks, so that
// several results are walked side by side (merged, say). The statement must outlive the cursor; the cursor is
// closed with the object. A statement keeps one cursor open at a time.
class RowCursor {
public:
    RowCursor(Statement& statement, const Params& params = {});
    ~RowCursor();
    RowCursor(RowCursor&&) noexcept;
    RowCursor& operator=(RowCursor&&) noexcept;

    // The next row; none after the last one.
    std::optional<Row> Next();

private:
    std::unique_ptr<detail::CursorState> s_;
};

// Prepares, runs and frees one statement in the transaction.
void Exec(Transaction& tx, std::string_view sql, const Params& params = {});
std::vector<Row> Query(Transaction& tx, std::string_view sql, const Params& params = {});

// A blob column read without a blob call of its own per row when it is short, as schedule texts are: in a select
// list InlineBlob("P.TEXT") stands for the column as two columns, its bytes as text when they are at most
// kInlineBlobBytes long, and the blob itself only when they are longer; the first is named as the column ("TEXT").
// InlineBlobBytes(row, i) gives the bytes back (empty for null), `i` the position of the first of the two.
inline constexpr int kInlineBlobBytes = 1024;
std::string InlineBlob(std::string_view column);
const std::string& InlineBlobBytes(const Row& row, std::size_t first);

// A pass over many rows whose blobs are nearly always short: `sql(blob)` is the select with `blob(column)` in
// place of each InlineBlob, first in a form that reads a short blob with one cast and no length (about a third less
// work for the engine), and only when a value is longer than kInlineBlobBytes, which that cast refuses, once again
// with InlineBlob, `restart` called first. Each form has InlineBlob's two columns, so InlineBlobBytes reads either.
using BlobForm = std::string (*)(std::string_view column);
void ForEachRowShortBlobs(Transaction& tx, const std::function<std::string(BlobForm blob)>& sql, const Params& params,
                          const std::function<void(Row&&)>& onRow, const std::function<void()>& restart);

} // namespace orlamo::store
