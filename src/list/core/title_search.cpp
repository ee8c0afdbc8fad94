// Search of titles: the items of the range read once, folded and matched here (the store's texts carry no
// character set the engine could fold), the superseded versions of a channel-day left out.
#include "list/core/title_search.h"

#include "platform/civil_date.h"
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

// A table programme the search may look into.
struct Searched {
    std::string chenelId;
    store::Date programmeDate;
    int num = -1; // PROGRAM.NUM, -1 when null
};

// A programme's items lie on the days of its week; this many days before the range covers them with room to spare.
constexpr int kProgrammeSpanDays = 31;

// The current table programmes (the newest of each channel, programme date and kind) whose items may fall within
// the range.
std::map<std::int64_t, Searched> SearchedProgrammes(store::Transaction& tx, const SearchRequest& request) {
    std::string sql = "select DATEKEY, CHENELID, DATEPROG, VARIANT, NUM from PROGRAM where " +
                      std::string(store::kTableProgrammeCondition);
    store::Params params;
    if (request.from) {
        sql += " and DATEPROG >= ?";
        params.push_back(platform::CivilFromDays(platform::DaysFromCivil(*request.from) - kProgrammeSpanDays));
    }
    if (request.to) {
        sql += " and DATEPROG <= ?";
        params.push_back(*request.to);
    }
    std::map<std::tuple<std::string, store::Date, bool>, std::int64_t> newest;
    std::map<std::int64_t, Searched> all;
    for (const store::Row& r : store::Query(tx, sql, params)) {
        const std::int64_t key = r[0].AsInt();
        Searched p{r[1].BytesOrEmpty(), r[2].AsDate(), r[4].IsNull() ? -1 : static_cast<int>(r[4].AsInt())};
        std::int64_t& current = newest[{p.chenelId, p.programmeDate, r[3].BytesOrEmpty() == "A"}];
        current = std::max(current, key);
        all.emplace(key, std::move(p));
    }
    std::map<std::int64_t, Searched> searched;
    for (const auto& [version, key] : newest)
        searched.emplace(key, std::move(all[key]));
    return searched;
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
    std::map<std::int64_t, Searched> programmes = SearchedProgrammes(tx, request);
    std::map<std::string, int> pageOrder;
    if (request.channels) {
        for (std::size_t i = 0; i < request.channels->size(); ++i)
            pageOrder.try_emplace((*request.channels)[i], static_cast<int>(i));
        std::erase_if(programmes, [&](const auto& p) { return !pageOrder.count(p.second.chenelId); });
    }
    if (programmes.empty()) return {};

    // First the titles alone, over the items of the programmes' dates (reached from the programmes, by key).
    std::string sql = " from PROGRAM left join P on P.DATEKEY = PROGRAM.DATEKEY where " +
                      std::string(store::kTableProgrammeCondition) + " and P.DATEKEY is not null";
    store::Params params;
    if (request.from) {
        sql += " and PROGRAM.DATEPROG >= ? and P.DATEPROG >= ?";
        params.push_back(platform::CivilFromDays(platform::DaysFromCivil(*request.from) - kProgrammeSpanDays));
        params.push_back(*request.from);
    }
    if (request.to) {
        sql += " and PROGRAM.DATEPROG <= ? and P.DATEPROG <= ?";
        params.push_back(*request.to);
        params.push_back(*request.to);
    }
    struct Found {
        SearchHit hit;
        int order;
    };
    std::vector<Found> found;
    std::string folded;
    auto select = [&](store::BlobForm blob) { return "select P.DATEKEY, P.ID, P.DATEPROG, " + blob("P.TEXT") + sql; };
    auto each = [&](store::Row&& r) {
        const auto programme = programmes.find(r[0].AsInt());
        if (programme == programmes.end()) return;
        const std::string& title = store::InlineBlobBytes(r, 3);
        FoldInto(folded, title);
        if (folded.find(wanted) == std::string::npos) return;
        const Searched& p = programme->second;
        const int order = request.channels ? pageOrder.at(p.chenelId) : p.num;
        found.push_back(
            {{r[2].AsDate(), p.chenelId, {}, title, programme->first, p.programmeDate, r[1].AsInt()}, order});
    };
    store::ForEachRowShortBlobs(tx, select, params, each, [&] { found.clear(); });
    // Then the times of the items found, a batch of keys at a time (integers read from the store).
    constexpr std::size_t kBatch = 1000;
    std::map<std::int64_t, std::string> times;
    for (std::size_t start = 0; start < found.size(); start += kBatch) {
        std::string ids;
        for (std::size_t i = start; i < std::min(found.size(), start + kBatch); ++i)
            ids += (ids.empty() ? "" : ",") + std::to_string(found[i].hit.itemId);
        for (const store::Row& r :
             store::Query(tx, "select ID, " + store::InlineBlob("EFIRTIME") + " from P where ID in (" + ids + ")"))
            times[r[0].AsInt()] = store::InlineBlobBytes(r, 1);
    }
    for (Found& f : found)
        f.hit.time = times[f.hit.itemId];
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
