// Duplicate grouping of the editor table: repeats of a broadcast within its run of rows with equal "Дата" and
// "Канал" are merged into the row of its first showing, whose "Время" then lists every time ('7.00, 19.00').
#pragma once

#include "text/editor_table.h"

#include <functional>
#include <memory>

namespace orlamo::text {

// Two rows are duplicates when the first one's "Название" is not empty and equals the second one's, or their
// "Полное название" are equal (byte for byte). Rows 1 .. last are rewritten in place without gaps; items with a
// "№" are renumbered 1, 2, 3 …; a row with an empty "Время" collects no repeats but may itself be merged.
// Merged rows are remembered by position. The table ends with one empty row, as the trailing empty row of the
// editor passes through; a row holding data is never cleared to make it.
void GroupDuplicates(EditorTable& table);

// The same grouping row by row, holding one run at a time (no run is grouped with another): rows 1 .. last are
// handed to Add() in order, and the rows of the grouped table to `out` in order, each run's once the next run
// begins; Finish() ends the last run and hands out the empty row GroupDuplicates would add.
class DuplicateGrouper {
public:
    explicit DuplicateGrouper(std::function<void(const TableRow&)> out);
    ~DuplicateGrouper();
    DuplicateGrouper(const DuplicateGrouper&) = delete;
    DuplicateGrouper& operator=(const DuplicateGrouper&) = delete;

    void Add(TableRow row);
    void Finish();

private:
    struct State;
    void EndRun();
    std::function<void(const TableRow&)> out_;
    std::unique_ptr<State> s_;
};

} // namespace orlamo::text
