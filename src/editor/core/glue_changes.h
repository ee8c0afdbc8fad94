// The marks of a glued table: the rows of the channel-days that changed since each was last exported or glued.
// The changes are read before the gluing runs, since the gluing itself marks its programmes as seen in it.
#pragma once

#include "editor/core/day_gluing.h"
#include "list/core/changes.h"
#include "store/database.h"
#include "text/editor_table.h"

#include <map>
#include <string>
#include <vector>

namespace orlamo::editor {

// The changes of the channel-days whose current programme the request glues.
std::vector<list::ChannelDayChanges> ChangesBeforeGluing(store::Transaction& tx, const GlueRequest& request);

// Table row -> hint (Windows-1251, one line a change): an item row that holds an added, moved or retitled item,
// and a channel heading under which items were removed. `shifts` and `adapt` as the gluing showed the times.
std::map<int, std::string> ChangedGlueRows(const text::EditorTable& table,
                                           const std::vector<list::ChannelDayChanges>& changes,
                                           const std::map<std::string, int>& shifts, bool adapt);

} // namespace orlamo::editor
