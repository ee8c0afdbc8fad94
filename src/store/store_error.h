// The one exception type of the store: every engine failure and every misuse of the store layer ends up here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlamo::store {

// Carries the engine's message as it formats it (lines joined by "\n", in Windows-1251 like every text of the
// store), the engine's error codes and the operating system's error numbers it reports, so that a caller can tell a
// failure apart without parsing text. Errors raised by the store itself have neither.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, std::vector<std::int64_t> codes = {},
                        std::vector<int> systemErrors = {})
        : std::runtime_error(message), codes_(std::move(codes)), systemErrors_(std::move(systemErrors)) {}
    // An error whose message already tells the user, in Russian, what happened and what to do (the engine's own
    // text below it): ExplainForUser shows it as it is.
    static StoreError Explained(const std::string& message, std::vector<std::int64_t> codes = {},
                                std::vector<int> systemErrors = {}) {
        StoreError e(message, std::move(codes), std::move(systemErrors));
        e.explained_ = true;
        return e;
    }
    bool IsExplained() const { return explained_; }

    const std::vector<std::int64_t>& Codes() const { return codes_; }
    const std::vector<int>& SystemErrors() const { return systemErrors_; }
    bool HasCode(std::int64_t code) const {
        for (std::int64_t c : codes_)
            if (c == code) return true;
        return false;
    }
    bool HasSystemError(int error) const {
        for (int e : systemErrors_)
            if (e == error) return true;
        return false;
    }

private:
    std::vector<std::int64_t> codes_;
    std::vector<int> systemErrors_;
    bool explained_ = false;
};

// The failure is a key that another transaction stored first (a primary or unique key violation).
bool IsDuplicateKey(const StoreError& e);
// The failure is a row that another transaction holds: changed and not yet committed (a lock conflict of a
// transaction that does not wait), or changed by one that committed meanwhile (an update conflict, a deadlock).
bool IsRowHeldElsewhere(const StoreError& e);

// The failure is the server of a shared store gone or out of reach (a lost or refused connection, a server shut
// down): the work in hand is lost, and the next use of the database attaches again.
bool IsConnectionLost(const StoreError& e);
// The engine's failure says the file is damaged (corrupt pages, a truncated file, a missing blob), not refused.
bool IsStoreDamage(const StoreError& e);

// What the user reads for a store failure (Windows-1251): for the failures a user can cause or meet (a value too
// long for its column, a damaged or unreadable store, a lock held by another program or desk, a full disk, a store
// file gone, the server of a shared store out of reach) a Russian line that says what happened and what to do,
// then the engine's own text as the detail; any other failure, and an error already explained, as its message
// stands. A batch command's reader gets words of its own where the window's would mislead (a restart of the program,
// a connection the program makes again by itself).
enum class StoreReader { Desk, BatchCommand };
std::string ExplainForUser(const StoreError& e, StoreReader reader = StoreReader::Desk);

} // namespace orlamo::store
