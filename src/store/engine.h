// Inside the store only: the engine's master interface, per-call status objects, and the translation of engine
// failures into StoreError.
#pragma once

#include "store/store_error.h"

#include <firebird/Interface.h>

namespace orlamo::store::detail {

// Loads the engine on first use, after the lock folder is prepared.
Firebird::IMaster* Master();
Firebird::IUtil* Util();

// One status object for the duration of a call; engine failures raise Firebird::FbException through it.
class Status {
public:
    Status() : w_(Master()->getStatus()) {}
    ~Status() { w_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* get() { return &w_; }

private:
    Firebird::ThrowStatusWrapper w_;
};

// For clean-up paths that must not throw.
class QuietStatus {
public:
    QuietStatus() : w_(Master()->getStatus()) {}
    ~QuietStatus() { w_.dispose(); }
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;
    Firebird::CheckStatusWrapper* get() { return &w_; }
    bool failed() { return (w_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

private:
    Firebird::CheckStatusWrapper w_;
};

StoreError ToStoreError(Firebird::IStatus* status);

// Runs f, turning an engine exception into StoreError.
template <class F> decltype(auto) Guarded(F&& f) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw ToStoreError(e.getStatus());
    }
}

} // namespace orlamo::store::detail
