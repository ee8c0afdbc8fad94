// Several statements of the one long transaction made to succeed or fail together, by a savepoint.
#pragma once

#include "store/database.h"

#include <exception>

namespace orlamo::rules {

// Runs `work` inside a savepoint; when it throws, everything it did is undone and the error propagates.
template <class F> void InOneGo(store::Transaction& tx, F&& work) {
    store::Exec(tx, "savepoint ORLAMO_RULES");
    try {
        work();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            store::Exec(tx, "rollback to savepoint ORLAMO_RULES");
        } catch (...) {
            // The original error says more than a failed undo.
        }
        std::rethrow_exception(error);
    }
    store::Exec(tx, "release savepoint ORLAMO_RULES only");
}

} // namespace orlamo::rules
