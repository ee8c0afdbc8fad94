// The short reserved transaction of a desk's write to a shared table.
#include "rules/core/reserved_write.h"

#include <exception>

namespace orlamo::rules {

bool WriteReserved(store::Database& db, store::Transaction& desk, const std::string& table,
                   const std::function<bool(store::Transaction&)>& write) {
    if (desk.Active()) {
        desk.Commit();
        desk.Start();
    }
    store::Transaction own(db, store::TransactionOptions{true, {table}});
    own.Start();
    bool written = false;
    try {
        written = write(own);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            own.Rollback();
        } catch (...) {
            // The original error says more than a failed rollback.
        }
        std::rethrow_exception(error);
    }
    if (written)
        own.Commit();
    else
        own.Rollback();
    return written;
}

} // namespace orlamo::rules
