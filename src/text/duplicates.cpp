// Duplicate grouping: every run of rows with equal "Дата" and "Канал" is walked as the editor walks it, row by
// row; a long run looks its repeats up through groups of equal titles instead of comparing every later row.
#include "text/duplicates.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orlamo::text {

namespace {

// Runs up to this many rows are walked row by row; longer ones use the title groups.
constexpr int kDirectWalkLimit = 48;

bool SameRun(const TableRow& a, const TableRow& b) {
    return a[kColDate] == b[kColDate] && a[kColChannel] == b[kColChannel];
}

// `later` repeats `first` (both of one run).
bool Repeats(const TableRow& first, const TableRow& later) {
    return (!first[kColTitle].empty() && first[kColTitle] == later[kColTitle]) ||
           first[kColFullTitle] == later[kColFullTitle];
}

// Rows of one run gathered by equal text of one column: the members of every group in ascending row order, and
// for every row its group and its place in it, so the repeats behind a row are the rest of its group.
class Groups {
public:
    void Build(const std::vector<TableRow>& rows, int begin, int end, int column, bool skipEmpty) {
        const size_t n = static_cast<size_t>(end - begin);
        group_.assign(n, -1);
        place_.assign(n, 0);
        std::unordered_map<std::string_view, int> ids; // keys view the run's cells, which move afterwards
        ids.reserve(n);
        int next = 0;
        for (int r = begin; r < end; ++r) {
            const std::string& key = rows[static_cast<size_t>(r)][static_cast<size_t>(column)];
            if (skipEmpty && key.empty()) continue;
            group_[static_cast<size_t>(r - begin)] = ids.try_emplace(key, next).first->second;
            if (group_[static_cast<size_t>(r - begin)] == next) ++next;
        }
        start_.assign(static_cast<size_t>(next) + 1, 0);
        for (int g : group_)
            if (g >= 0) ++start_[static_cast<size_t>(g) + 1];
        for (size_t g = 1; g < start_.size(); ++g)
            start_[g] += start_[g - 1];
        members_.resize(static_cast<size_t>(start_.back()));
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const int g = group_[i];
            if (g < 0) continue;
            place_[i] = fill[static_cast<size_t>(g)];
            members_[static_cast<size_t>(fill[static_cast<size_t>(g)]++)] = begin + static_cast<int>(i);
        }
        begin_ = begin;
    }

    // The rows after `row` in its group, ascending; empty when the row has no group.
    std::pair<const int*, const int*> After(int row) const {
        const size_t i = static_cast<size_t>(row - begin_);
        if (group_[i] < 0) return {nullptr, nullptr};
        const int* base = members_.data();
        return {base + place_[i] + 1, base + start_[static_cast<size_t>(group_[i]) + 1]};
    }

private:
    int begin_ = 0;
    std::vector<int> group_;   // per row of the run
    std::vector<int> place_;   // per row: index into members_
    std::vector<int> start_;   // per group: first index into members_, plus one end entry
    std::vector<int> members_; // rows of each group, ascending
};

// Collects the repeats of `row` among the later rows of its run [row + 1, end), in ascending order.
void CollectDirect(const std::vector<TableRow>& rows, int row, int end, std::vector<int>& out) {
    const TableRow& first = rows[static_cast<size_t>(row)];
    for (int r2 = row + 1; r2 < end; ++r2)
        if (Repeats(first, rows[static_cast<size_t>(r2)])) out.push_back(r2);
}

// The same from the title groups: the union of the later rows with an equal full title and, when the title is not
// empty, those with an equal title.
void CollectGrouped(const Groups& fullTitles, const Groups& titles, int row, std::vector<int>& out) {
    auto [a, aEnd] = fullTitles.After(row);
    auto [b, bEnd] = titles.After(row);
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && *a < *b)) {
            out.push_back(*a++);
        } else if (a == aEnd || *b < *a) {
            out.push_back(*b++);
        } else {
            out.push_back(*a++);
            ++b;
        }
    }
}

bool RowIsEmpty(const TableRow& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return cell.empty(); });
}

// The grouping of one run of rows, rows [begin, end) of `rows` (equal "Дата" and "Канал"): the kept rows move up to
// rows[written + 1] ..., numbered on from `running`; gives the new `written`.
class RunGrouper {
public:
    int Group(std::vector<TableRow>& rows, int begin, int end, int written, int& running) {
        if (merged_.size() < static_cast<size_t>(end)) merged_.resize(static_cast<size_t>(end));
        std::fill(merged_.begin() + begin, merged_.begin() + end, 0);
        const bool direct = end - begin <= kDirectWalkLimit;
        if (!direct) {
            fullTitles_.Build(rows, begin, end, kColFullTitle, false);
            titles_.Build(rows, begin, end, kColTitle, true);
        }
        for (int r = begin; r < end; ++r) {
            if (merged_[static_cast<size_t>(r)]) continue;
            TableRow& row = rows[static_cast<size_t>(r)];
            std::string times = row[kColTime];
            if (!times.empty()) {
                // Rows already merged into an earlier row are taken again; rows in between that are no repeats
                // do not end the walk, only the end of the run does.
                repeats_.clear();
                if (direct)
                    CollectDirect(rows, r, end, repeats_);
                else
                    CollectGrouped(fullTitles_, titles_, r, repeats_);
                for (int r2 : repeats_) {
                    merged_[static_cast<size_t>(r2)] = 1;
                    times += ", ";
                    times += rows[static_cast<size_t>(r2)][kColTime];
                }
            }
            TableRow& out = rows[static_cast<size_t>(++written)];
            if (&out != &row) out = std::move(row);
            if (!out[kColNum].empty()) out[kColNum] = std::to_string(++running);
            out[kColTime] = std::move(times);
        }
        return written;
    }

private:
    std::vector<char> merged_;
    std::vector<int> repeats_;
    Groups fullTitles_;
    Groups titles_;
};

} // namespace

void GroupDuplicates(EditorTable& table) {
    std::vector<TableRow>& rows = table.rows;
    const int n = table.RowCount();
    if (n == 0) return;

    // Rows only move up (the output row never passes the row being read), so the table is rewritten in place.
    int written = 0;
    int running = 0;
    RunGrouper grouper;
    for (int begin = 1; begin < n;) {
        int end = begin + 1;
        while (end < n && SameRun(rows[static_cast<size_t>(begin)], rows[static_cast<size_t>(end)]))
            ++end;
        written = grouper.Group(rows, begin, end, written, running);
        begin = end;
    }

    // The trailing empty row normally ends up last and is empty already. Should the last written row hold data
    // (the table had no trailing empty row, or it was merged), an empty row is added instead of clearing that row.
    table.SetRowCount(1 + written);
    if (written == 0 || !RowIsEmpty(rows.back())) rows.emplace_back();
}

struct DuplicateGrouper::State {
    RunGrouper grouper;
    std::vector<TableRow> run;
    int running = 0;
    bool any = false;
    bool lastEmpty = false;
};

DuplicateGrouper::DuplicateGrouper(std::function<void(const TableRow&)> out)
    : out_(std::move(out)), s_(std::make_unique<State>()) {}

DuplicateGrouper::~DuplicateGrouper() = default;

void DuplicateGrouper::Add(TableRow row) {
    if (!s_->run.empty() && !SameRun(s_->run.front(), row)) EndRun();
    s_->run.push_back(std::move(row));
}

void DuplicateGrouper::EndRun() {
    std::vector<TableRow>& run = s_->run;
    const int written = s_->grouper.Group(run, 0, static_cast<int>(run.size()), -1, s_->running);
    for (int r = 0; r <= written; ++r)
        out_(run[static_cast<size_t>(r)]);
    if (written >= 0) {
        s_->any = true;
        s_->lastEmpty = RowIsEmpty(run[static_cast<size_t>(written)]);
    }
    run.clear();
}

void DuplicateGrouper::Finish() {
    if (!s_->run.empty()) EndRun();
    if (!s_->any || !s_->lastEmpty) out_(TableRow{});
}

} // namespace orlamo::text
