// Inside the store only: the engine's master interface, per-call status objects, and the translation of engine
// failures into StoreError.
#pragma once

#include "store/store_error.h"

#include <firebird/Interface.h>

#include <memory>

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

// Owners of engine interfaces, so that no way out of a call leaks one. Reference-counted interfaces (providers,
// metadata, metadata builders) are released; parameter-block builders are disposed. Interfaces that are ended by a
// call of their own (a blob's close, a cursor's close, a statement's free, a service's detach) are handed back
// with `release()` of the owner once that call succeeded; an owner still holding one ends it quietly and, when
// that fails, releases it.
struct ReleaseInterface {
    template <class T> void operator()(T* p) const { p->release(); }
};
struct DisposeInterface {
    template <class T> void operator()(T* p) const { p->dispose(); }
};
struct CancelBlob {
    void operator()(Firebird::IBlob* p) const {
        QuietStatus qs;
        p->cancel(qs.get());
        if (qs.failed()) p->release();
    }
};
struct CloseCursor {
    void operator()(Firebird::IResultSet* p) const {
        QuietStatus qs;
        p->close(qs.get());
        if (qs.failed()) p->release();
    }
};
struct FreeStatement {
    void operator()(Firebird::IStatement* p) const {
        QuietStatus qs;
        p->free(qs.get());
        if (qs.failed()) p->release();
    }
};
struct DetachService {
    void operator()(Firebird::IService* p) const {
        QuietStatus qs;
        p->detach(qs.get());
        if (qs.failed()) p->release();
    }
};

template <class T> using Released = std::unique_ptr<T, ReleaseInterface>;
template <class T> using Disposed = std::unique_ptr<T, DisposeInterface>;
using OwnedBlob = std::unique_ptr<Firebird::IBlob, CancelBlob>;
using OwnedCursor = std::unique_ptr<Firebird::IResultSet, CloseCursor>;
using OwnedStatement = std::unique_ptr<Firebird::IStatement, FreeStatement>;
using OwnedService = std::unique_ptr<Firebird::IService, DetachService>;

// Runs f, turning an engine exception into StoreError.
template <class F> decltype(auto) Guarded(F&& f) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw ToStoreError(e.getStatus());
    }
}

} // namespace orlamo::store::detail
