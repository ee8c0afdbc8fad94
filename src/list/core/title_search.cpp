// Search of titles: the items of the range read once, folded and matched here (the store's texts carry no
// character set the engine could fold), the superseded versions of a channel-day left out.
#include "list/core/title_search.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/programme_types.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace orlamo::list {

using namespace cp1251::literals;

namespace {

constexpr unsigned char kYoLower = 0xB8, kYoUpper = 0xA8, kYeLower = 0xE5;

// The newest programme of each channel, programme date and kind among the table programmes of those dates.
std::set<std::int64_t> CurrentVersions(store::Transaction& tx, const store::Date& first, const store::Date& last) {
    std::map<std::tuple<std::string, store::Date, bool>, std::int64_t> newest;
    const std::string sql = "select DATEKEY, CHENELID, DATEPROG, VARIANT from PROGRAM where DATEPROG between ? and ? "
                            "and " +
                            std::string(store::kTableProgrammeCondition);
    for (const store::Row& r : store::Query(tx, sql, {first, last})) {
        std::int64_t& key = newest[{r[1].BytesOrEmpty(), r[2].AsDate(), r[3].BytesOrEmpty() == "A"}];
        key = std::max(key, r[0].AsInt());
    }
    std::set<std::int64_t> keys;
    for (const auto& [day, key] : newest)
        keys.insert(key);
    return keys;
}

// `text` folded into `out` (its room reused from one item to the next).
void FoldInto(std::string& out, std::string_view text) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = static_cast<char>((c == kYoLower || c == kYoUpper) ? kYeLower : cp1251::ToLower(c));
    }
}

} // namespace

std::string SearchFold(std::string_view text) {
    std::string out;
    FoldInto(out, text);
    return out;
}

std::vector<SearchHit> FindTitles(store::Transaction& tx, const SearchRequest& request) {
    const std::string wanted = SearchFold(cp1251::TrimView(request.text));
    if (wanted.empty()) return {};
    std::string sql = "select P.DATEPROG, PROGRAM.CHENELID, " + store::InlineBlob("P.EFIRTIME") + ", " +
                      store::InlineBlob("P.TEXT") +
                      ", P.DATEKEY, PROGRAM.DATEPROG as PROGDATE, P.ID, PROGRAM.NUM from PROGRAM join P on "
                      "PROGRAM.DATEKEY = P.DATEKEY where " +
                      std::string(store::kTableProgrammeCondition);
    store::Params params;
    if (request.from) {
        sql += " and P.DATEPROG >= ?";
        params.push_back(*request.from);
    }
    if (request.to) {
        sql += " and P.DATEPROG <= ?";
        params.push_back(*request.to);
    }
    std::map<std::string, int> pageOrder;
    if (request.channels)
        for (std::size_t i = 0; i < request.channels->size(); ++i)
            pageOrder.try_emplace((*request.channels)[i], static_cast<int>(i));

    struct Found {
        SearchHit hit;
        int order;
    };
    std::vector<Found> found;
    std::string folded;
    store::Statement(tx, sql).ForEachRow(params, [&](store::Row&& r) {
        const std::string& title = store::InlineBlobBytes(r, 4);
        FoldInto(folded, title);
        if (folded.find(wanted) == std::string::npos) return;
        std::string chenelId = r[1].BytesOrEmpty();
        int order = r[9].IsNull() ? -1 : static_cast<int>(r[9].AsInt());
        if (request.channels) {
            const auto at = pageOrder.find(chenelId);
            if (at == pageOrder.end()) return;
            order = at->second;
        }
        found.push_back({{r[0].AsDate(), std::move(chenelId), store::InlineBlobBytes(r, 2), title, r[6].AsInt(),
                          r[7].AsDate(), r[8].AsInt()},
                         order});
    });
    if (found.empty()) return {};
    // Only the current version of a channel-day counts.
    store::Date first = found.front().hit.programmeDate, last = first;
    for (const Found& f : found) {
        first = std::min(first, f.hit.programmeDate);
        last = std::max(last, f.hit.programmeDate);
    }
    const std::set<std::int64_t> current = CurrentVersions(tx, first, last);
    std::erase_if(found, [&](const Found& f) { return current.count(f.hit.dateKey) == 0; });
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.hit.day, a.order, a.hit.dateKey, a.hit.itemId) <
               std::tie(b.hit.day, b.order, b.hit.dateKey, b.hit.itemId);
    });
    std::vector<SearchHit> hits;
    hits.reserve(found.size());
    for (Found& f : found)
        hits.push_back(std::move(f.hit));
    return hits;
}

int ItemTableRow(store::Transaction& tx, std::int64_t dateKey, std::int64_t itemId) {
    const auto rows = store::Query(tx,
                                   "select count(*), max(case when ID = ? then 1 else 0 end) from P where "
                                   "DATEKEY = ? and ID <= ?",
                                   {itemId, dateKey, itemId});
    if (rows.empty() || rows[0][1].IsNull() || rows[0][1].AsInt() == 0) return 0;
    return static_cast<int>(rows[0][0].AsInt());
}

} // namespace orlamo::list
