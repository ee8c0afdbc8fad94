// Opening a programme: the two refusals, titles, the "viewed" status, the rule and category caches, and a
// programme loaded as the editor's table and text view, with times adapted to the time zone when asked.
#include "editor/core/programme_load.h"
#include "store/programme_types.h"

#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "store/programme_status.h"
#include "text/time_normalizer.h"

namespace orlamo::editor {

using namespace cp1251::literals;

namespace {

constexpr std::string_view kGluingTitleStart = "Склейка "_w1251;

} // namespace

// The status is tested before the type, so an attached file with an empty status is refused as
// NotLoaded, not as AttachedFile.
OpenRefusal CheckOpen(const std::optional<std::string>& status, std::string_view types) {
    if (!status || status->empty()) return OpenRefusal::NotLoaded;
    if (types == store::kTypeFile) return OpenRefusal::AttachedFile;
    return OpenRefusal::None;
}

std::string ProgrammeTitle(std::string_view variant, std::string_view chenelId) {
    std::string title = "(";
    title += variant;
    title += ") ";
    title += chenelId;
    return title;
}

std::string GluingTitle(std::string_view dateText) {
    return std::string(kGluingTitleStart) + std::string(dateText);
}

// The commit covers whatever else is pending in the transaction, not just this status, and leaves
// the transaction open for the caller.
void MarkViewed(store::Transaction& tx, std::int64_t dateKey) {
    store::WriteStatus(tx, dateKey, store::ProgrammeStatus::Viewed);
    tx.CommitRetaining();
}

// The rules keep the order of the query, and null columns become empty strings.
std::vector<text::AbbrevRule> ReadAbbrevRules(store::Transaction& tx) {
    std::vector<text::AbbrevRule> rules;
    for (const store::Row& r : store::Query(tx, "select *  from SOKR order by PRIOR ")) {
        text::AbbrevRule rule;
        rule.spType = r["SP_TYPE"].BytesOrEmpty();
        rule.findType = r["FIND_TYPE"].BytesOrEmpty();
        rule.action = r["DEYSTVIE"].BytesOrEmpty();
        rule.zone = text::ZoneFromText(r["ZONE_FIND"].BytesOrEmpty());
        rules.push_back(std::move(rule));
    }
    return rules;
}

// A null NAME comes out as an empty string in the list.
std::vector<std::string> ReadCategoryNames(store::Transaction& tx) {
    std::vector<std::string> names;
    for (const store::Row& r : store::Query(tx, "select DISTINCT NAME from REPL order by NAME"))
        names.push_back(r[0].BytesOrEmpty());
    return names;
}

LoadedProgramme LoadProgramme(store::Transaction& tx, const CurrentProgramme& programme, bool adapt) {
    LoadedProgramme loaded;
    // Set before the early returns, so a table programme with no key or no items still opens in
    // the table view.
    loaded.tableView = programme.types == store::kTypeTable;
    if (programme.dateKey <= 0) return loaded;
    const bool shift = adapt && programme.shiftTime != 0;
    auto adapted = [&](std::string value) {
        return shift ? text::NormalizeTimes(value, programme.shiftTime, false, '.') : value;
    };

    if (programme.types == store::kTypeTable) {
        // The items are read whole first, since their count sizes the table before any row is
        // filled.
        const std::vector<store::Row> items =
            store::Query(tx, "select * from P where DATEKEY = " + std::to_string(programme.dateKey) + " order by ID ");
        if (items.empty()) return loaded;
        text::EditorTable& table = loaded.table;
        // Two rows more than the items: the header at row 0 and the empty row at the end. With 3
        // items the table has 5 rows, the items in rows 1 to 3.
        table.SetRowCount(static_cast<int>(items.size()) + 2);
        int k = 0;
        for (const store::Row& item : items) {
            ++k;
            text::TableRow& row = table.rows[static_cast<std::size_t>(k)];
            // The number is the item's place in ID order, not its ID: items with IDs 10 and 14 are
            // numbered 1 and 2.
            row[text::kColNum] = std::to_string(k);
            row[text::kColDate] = platform::FormatDate(item["DATEPROG"].AsDate());
            row[text::kColTime] = adapted(item["EFIRTIME"].BytesOrEmpty());
            row[text::kColFullTitle] = adapted(item["TEXT"].BytesOrEmpty());
            row[text::kColType] = item["TYPES"].BytesOrEmpty();
            row[text::kColTitle] = adapted(item["NAME"].BytesOrEmpty());
            row[text::kColChannel] = programme.chenelId;
            // The break goes before each line but the first, so the text does not end in an empty
            // line.
            if (k > 1) loaded.text += "\r\n";
            // Built from the finished row, so the text view shows the same shifted times and
            // titles as the table; it has to stay after the cells are filled.
            loaded.text += text::LoadedTextLine(row);
        }
    } else if (programme.types == store::kTypeText) {
        loaded.text = adapted(programme.text);
    } else if (programme.types != store::kTypeFile) {
        // Any other storage form is text shown as stored.
        loaded.text = programme.text;
    }
    return loaded;
}

} // namespace orlamo::editor
