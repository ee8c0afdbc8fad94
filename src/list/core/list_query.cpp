// The programme list's statements, its rows, the display form of the save time and the status colours.
#include "list/core/list_query.h"

#include "platform/civil_date.h"
#include "store/programme_status.h"

#include "platform/cp1251.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace orlamo::list {

namespace {

// The list's columns, one row per programme: P_DATEKEY, the programme's key when it has broadcast items and null
// when it has none, then every column of PROGRAM; the conditions follow. A distinct left join with P gives the same
// rows, but the engine would join every broadcast item of the date and sort them away again (millions of rows in a
// newsroom's store); the subquery is one look-up in P's index per programme. One literal, so that the words stay
// whole in the executable.
constexpr std::string_view kListQueryStart = "select (select first 1 P.DATEKEY from P where P.DATEKEY = "
                                             "PROGRAM.DATEKEY) as P_DATEKEY, PROGRAM.* from PROGRAM where ";

std::optional<std::string> OptionalText(const store::Value& v) {
    if (v.IsNull()) return std::nullopt;
    return v.AsBytes();
}

std::optional<int> OptionalInt(const store::Value& v) {
    if (v.IsNull()) return std::nullopt;
    return static_cast<int>(v.AsInt());
}

ProgramRow ToProgramRow(const store::Row& r) {
    ProgramRow p;
    if (!r["P_DATEKEY"].IsNull()) p.pDateKey = r["P_DATEKEY"].AsInt();
    p.dateKey = r["DATEKEY"].AsInt();
    p.dateProg = r["DATEPROG"].AsDate();
    p.chenelId = r["CHENELID"].BytesOrEmpty();
    p.variant = r["VARIANT"].BytesOrEmpty();
    p.text = OptionalText(r["TEXT"]);
    p.fileName = r["FILENAME"].BytesOrEmpty();
    p.subVariant = r["SUBVARIANT"].BytesOrEmpty();
    p.kategory = r["KATEGORY"].BytesOrEmpty();
    p.num = OptionalInt(r["NUM"]);
    p.shiftTime = OptionalInt(r["SHIFTTIME"]);
    p.status = OptionalText(r["STATUS"]);
    p.counts = OptionalInt(r["COUNTS"]);
    p.types = r["TYPES"].BytesOrEmpty();
    return p;
}

} // namespace

std::string VariantCondition(int radioItem) {
    switch (radioItem) {
    case 1:
        return " and (PROGRAM.VARIANT='R' or PROGRAM.VARIANT='S') ";
    case 2:
        return " and PROGRAM.VARIANT='P' ";
    case 3:
        return " and PROGRAM.VARIANT='A' ";
    default:
        return {};
    }
}

std::string DateCondition(std::string_view comboText) {
    // The text comes only from the date list, which the store filled: it is a date, never typed input.
    if (comboText.size() > 7) return "PROGRAM.DATEPROG = '" + std::string(comboText) + "' ";
    return "PROGRAM.DATEPROG = '01.01.0001' ";
}

std::string ListQuery(std::string_view dateCondition, std::string_view variantCondition) {
    return std::string(kListQueryStart) + std::string(dateCondition) + std::string(variantCondition) +
           " order by PROGRAM.DATEKEY DESC";
}

std::vector<std::string> ReadDateList(store::Transaction& tx) {
    std::vector<std::string> dates;
    for (const store::Row& r : store::Query(tx, kDateListQuery))
        dates.push_back(platform::FormatDate(r[0].AsDate()));
    return dates;
}

int ChooseDateIndex(const std::vector<std::string>& dates, std::string_view remembered) {
    if (dates.empty()) return -1;
    for (std::size_t i = 0; i < dates.size(); ++i)
        if (dates[i] == remembered) return static_cast<int>(i);
    return 0;
}

std::string DateDisplay(std::int64_t dateKey) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An imported programme's key is the moment of its import negated (store/imported_programmes.h).
    const std::time_t t = static_cast<std::time_t>(dateKey < 0 ? -dateKey : dateKey);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %4d\n", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return std::string(buf).substr(0, 20); // the field holds 20 characters
}

std::optional<StatusColours> ColoursOfStatus(std::string_view status) {
    if (status == store::kStatusNewDownload) return StatusColours{{255, 0, 0}, {0, 0, 0}};
    if (status == store::kStatusExported) return StatusColours{{0, 128, 0}, {0, 0, 0}};
    return std::nullopt;
}

std::vector<ProgramRow> ReadRows(store::Transaction& tx, std::string_view sql, const store::Params& params) {
    std::vector<ProgramRow> rows;
    for (const store::Row& r : store::Query(tx, sql, params))
        rows.push_back(ToProgramRow(r));
    return rows;
}

std::optional<ProgramRow> ReadRow(store::Transaction& tx, std::int64_t dateKey) {
    std::vector<ProgramRow> rows = ReadRows(tx, ListQuery("PROGRAM.DATEKEY = ? ", {}), {store::Value(dateKey)});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void WriteBack(store::Transaction& tx, const ProgramRow& row, std::int64_t oldDateKey) {
    store::Value shift = row.shiftTime ? store::Value(*row.shiftTime) : store::Value();
    store::Exec(tx, kWriteBackStatement, {std::move(shift), store::Value(oldDateKey)});
    tx.CommitRetaining();
}

std::optional<std::optional<int>> ParseShiftTime(std::string_view typed) {
    std::string_view s = cp1251::TrimView(typed);
    if (s.empty()) return std::optional<std::optional<int>>(std::in_place, std::nullopt); // cleared: null
    if (s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < -32768 || value > 32767) return std::nullopt;
    return std::optional<int>(value);
}

} // namespace orlamo::list
