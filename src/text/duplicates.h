// Duplicate grouping of the editor table: repeats of a broadcast within its run of rows with equal "Дата" and
// "Канал" are merged into the row of its first showing, whose "Время" then lists every time ('7.00, 19.00').
#pragma once

#include "text/editor_table.h"

namespace orlamo::text {

// Two rows are duplicates when the first one's "Название" is not empty and equals the second one's, or their
// "Полное название" are equal (byte for byte). Rows 1 .. last are rewritten in place without gaps; items with a
// "№" are renumbered 1, 2, 3 …; a row with an empty "Время" collects no repeats but may itself be merged.
// Merged rows are remembered by position. The table ends with one empty row, as the trailing empty row of the
// editor passes through; a row holding data is never cleared to make it.
void GroupDuplicates(EditorTable& table);

} // namespace orlamo::text
