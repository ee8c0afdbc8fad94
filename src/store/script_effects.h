// What a server script did to the programmes a desk already holds, read from the store before and after it ran in
// the same transaction: which downloaded or exported programmes it deleted or changed (their row, or their items
// in P), and whether it left a programme marked downloaded without its content. A programme is complete when it
// is a table programme ("TAB") with at least one item, or any other with a text of at least one byte.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orlamo::store {

// A programme as the status log names it.
struct ProgrammeNote {
    std::int64_t dateKey = 0;
    std::string chenelId;
    std::string dateProg; // the short date form
    std::string variant;
    std::string status; // empty: announced only
};

// "«<channel>» вариант - <variant>, эфир с <date>"
std::string Described(const ProgrammeNote& p);

struct ScriptEffects {
    std::vector<ProgrammeNote> deleted;    // downloaded or exported before, gone now
    std::vector<ProgrammeNote> changed;    // downloaded or exported before, its row or its items written
    std::vector<ProgrammeNote> incomplete; // written by the script, marked downloaded, and without its content
                                           // (when it had its content before, or was not downloaded)
};

// The state before a script. The transaction must have no work of its own since its last commit (or
// commit-retaining): what it writes from now on is what the script writes.
class ProgrammesBefore {
public:
    // `items`: the script writes into P, so the items are looked at too (a pass over P before and after).
    ProgrammesBefore(Transaction& tx, bool items);
    ScriptEffects After(Transaction& tx) const;

private:
    bool items_;
    std::map<std::int64_t, ProgrammeNote> downloaded_;
    std::set<std::int64_t> incomplete_;
    std::map<std::int64_t, std::int64_t> itemCounts_;
};

} // namespace orlamo::store
