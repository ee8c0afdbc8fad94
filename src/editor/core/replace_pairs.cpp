// Reading auto-replace pairs from REPL.
#include "editor/core/replace_pairs.h"

namespace orlamo::editor {
namespace {

// Turns rows of REPL into pairs in the order the query gave them, so the two readers differ only
// in how they select a category: one binds the name to the placeholder, the other has it fixed in
// the SQL. A category without rows gives an empty vector.
std::vector<text::ReplacePair> PairsOf(const std::vector<store::Row>& rows) {
    std::vector<text::ReplacePair> pairs;
    pairs.reserve(rows.size());
    for (const store::Row& row : rows)
        pairs.push_back({row["TEXT"].BytesOrEmpty(), row["REPL"].BytesOrEmpty()});
    return pairs;
}

} // namespace

std::vector<text::ReplacePair> ReadCategoryPairs(store::Transaction& tx, std::string_view category) {
    return PairsOf(store::Query(tx, "select * from REPL where NAME = ? order by NUM ", {category}));
}

std::vector<text::ReplacePair> ReadSokrPairs(store::Transaction& tx) {
    return PairsOf(store::Query(tx, "select * from REPL where NAME = 'SOKR' order by NUM "));
}

} // namespace orlamo::editor
