// Pages kept in the store, and the programmes a page stands for on a date.
#include "list/core/pages.h"

#include "list/core/channel_days.h"
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace orlamo::list {

using namespace cp1251::literals;

// Stores named channel lists in two tables, one row per name in DESK_PAGE and one row per channel
// in DESK_PAGE_CHANNEL with POS giving the order, and turns such a list into programme keys for a
// date. Lookups, saves and deletions trim the name first, so blanks around it make no difference.
// Saving and deleting commit the caller's transaction, so work already pending in it is committed
// too. The channels ProgrammesOfPage reports as missing are the input of MissingChannelsLine.
std::vector<Page> ReadPages(store::Transaction& tx) {
    std::vector<Page> pages;
    for (const store::Row& r : store::Query(tx, "select NAME from DESK_PAGE order by NAME"))
        pages.push_back({r[0].BytesOrEmpty(), {}});
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < pages.size(); ++i)
        index[pages[i].name] = i;
    for (const store::Row& r :
         store::Query(tx, "select PAGE_NAME, CHENELID from DESK_PAGE_CHANNEL order by PAGE_NAME, POS")) {
        const auto at = index.find(r[0].BytesOrEmpty());
        // A channel row whose PAGE_NAME has no row in DESK_PAGE is skipped.
        if (at != index.end()) pages[at->second].channels.push_back(r[1].BytesOrEmpty());
    }
    return pages;
}

std::optional<Page> ReadPage(store::Transaction& tx, std::string_view name) {
    const std::string trimmed = cp1251::Trim(name);
    // Asked separately because a page without channel rows must still be returned, with an empty
    // list, and not be taken for an absent one.
    if (store::Query(tx, "select count(*) from DESK_PAGE where NAME = ?", {trimmed}).at(0)[0].AsInt() == 0)
        return std::nullopt;
    Page page{trimmed, {}};
    for (const store::Row& r :
         store::Query(tx, "select CHENELID from DESK_PAGE_CHANNEL where PAGE_NAME = ? order by POS", {trimmed}))
        page.channels.push_back(r[0].BytesOrEmpty());
    return page;
}

void SavePage(store::Transaction& tx, const Page& page) {
    const std::string name = cp1251::Trim(page.name);
    if (name.empty()) throw std::invalid_argument(std::string("Полоса без названия не сохраняется."_w1251));
    // Counts bytes, which are characters in Windows-1251: 100 pass, 101 are refused.
    if (name.size() > kPageNameWidth)
        throw std::invalid_argument(std::string("Название полосы длиннее 100 знаков."_w1251));
    std::vector<std::string> channels;
    for (const std::string& channel : page.channels) {
        std::string c = cp1251::Trim(channel);
        // Compared after trimming: "A", "B", " A", "" becomes "A", "B".
        if (!c.empty() && std::find(channels.begin(), channels.end(), c) == channels.end())
            channels.push_back(std::move(c));
    }
    if (channels.empty()) throw std::invalid_argument(std::string("В полосе нет ни одного канала."_w1251));
    // Every refusal comes before this point, so a refused page leaves the stored one as it was.
    store::Savepoint point(tx);
    // Old rows go first: when five channels become three, POS 4 and 5 would otherwise stay in the
    // page.
    store::Exec(tx, "delete from DESK_PAGE_CHANNEL where PAGE_NAME = ?", {name});
    store::Exec(tx, "delete from DESK_PAGE where NAME = ?", {name});
    store::Exec(tx, "insert into DESK_PAGE (NAME) values (?)", {name});
    store::Statement add(tx, "insert into DESK_PAGE_CHANNEL (PAGE_NAME, POS, CHENELID) values (?, ?, ?)");
    for (std::size_t i = 0; i < channels.size(); ++i)
        add.Execute({name, static_cast<std::int64_t>(i + 1), channels[i]});
    point.Release();
    tx.CommitRetaining();
}

bool DeletePage(store::Transaction& tx, std::string_view name) {
    const std::string trimmed = cp1251::Trim(name);
    // Must be read before the deletes, after which the count would be 0 in any case.
    const bool found =
        store::Query(tx, "select count(*) from DESK_PAGE where NAME = ?", {trimmed}).at(0)[0].AsInt() > 0;
    store::Exec(tx, "delete from DESK_PAGE_CHANNEL where PAGE_NAME = ?", {trimmed});
    store::Exec(tx, "delete from DESK_PAGE where NAME = ?", {trimmed});
    tx.CommitRetaining();
    return found;
}

PageProgrammes ProgrammesOfPage(store::Transaction& tx, const store::Date& date, const Page& page) {
    std::map<std::string, std::int64_t> current;
    for (const ChannelDay& day : ReadChannelDays(tx, date))
        if (!day.announcements) current[day.chenelId] = day.Current();
    PageProgrammes out;
    // Walks the page, not the map, to keep page order. With A, B, C and no programme for B, keys
    // holds those of A and C, so its indexes do not match page.channels.
    for (const std::string& channel : page.channels) {
        const auto at = current.find(channel);
        if (at == current.end())
            out.missing.push_back(channel);
        else
            out.keys.push_back(at->second);
    }
    return out;
}

std::string MissingChannelsLine(const Page& page, const std::vector<std::string>& missing) {
    if (missing.empty()) return {};
    std::string line = std::string("Полоса «"_w1251) + page.name + std::string("»: нет программы на эту дату: "_w1251);
    for (std::size_t i = 0; i < missing.size(); ++i)
        line += (i ? ", " : "") + missing[i];
    return line;
}

} // namespace orlamo::list
