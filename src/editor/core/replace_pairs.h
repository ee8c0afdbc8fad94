// The find/replacement pairs the editor's text tools read from REPL: those of the category picked in the toolbar,
// and those of the category "SOKR" that the abbreviated variant applies to every short title.
#pragma once

#include "store/database.h"
#include "text/auto_replace.h"

#include <string_view>
#include <vector>

namespace orlamo::editor {

// The pairs of the category, in ascending NUM; the name goes in as a parameter, so it is matched exactly as typed.
// A null REPL is the empty replacement; a null TEXT the empty find text (which changes nothing).
std::vector<text::ReplacePair> ReadCategoryPairs(store::Transaction& tx, std::string_view category);
// The pairs of the category "SOKR", in ascending NUM.
std::vector<text::ReplacePair> ReadSokrPairs(store::Transaction& tx);

} // namespace orlamo::editor
