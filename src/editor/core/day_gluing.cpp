// Day gluing: the channel and day lists of a programme date, the gluing query over the checked programmes, and the
// walk over its rows that writes day headings, channel headings and numbered items and marks each channel block's
// programme as seen in the gluing.
#include "editor/core/day_gluing.h"

#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "store/programme_status.h"
#include "text/time_normalizer.h"

#include <algorithm>
#include <optional>

namespace orlamo::editor {

using namespace cp1251::literals;

namespace {

// A programme of category "Гиды" is never glued; one without a category is.
constexpr std::string_view kNotGuides = "(PROGRAM.KATEGORY is null or PROGRAM.KATEGORY <> 'Гиды')"_w1251;

// A date text that can stand between quotes in a query: digits and dots only (every date read from the store is).
bool IsDateText(std::string_view text) {
    for (const char c : text) {
        if ((c < '0' || c > '9') && c != '.') return false;
    }
    return true;
}

} // namespace

std::string DayHeading(const store::Date& day, const std::array<std::string, 8>& dayName,
                       const std::array<std::string, 13>& monthName) {
    const std::string& month = monthName[day.m >= 1 && day.m <= 12 ? static_cast<std::size_t>(day.m) : 0];
    return dayName[static_cast<std::size_t>(platform::Weekday(day))] + ", " + std::to_string(day.d) + " " + month;
}

std::string ProgrammeDateCondition(std::string_view dateText) {
    if (dateText.size() >= 8 && IsDateText(dateText)) return "PROGRAM.DATEPROG = '" + std::string(dateText) + "' ";
    return "PROGRAM.DATEPROG = '01.01.0001' ";
}

std::vector<GlueChannel> ReadGlueChannels(store::Transaction& tx, std::string_view dateText) {
    std::vector<GlueChannel> channels;
    const std::string sql = "select DISTINCT PROGRAM.DATEKEY, PROGRAM.CHENELID, PROGRAM.VARIANT, PROGRAM.SUBVARIANT, "
                            "PROGRAM.TYPES, PROGRAM.COUNTS from PROGRAM where " +
                            ProgrammeDateCondition(dateText) + " and PROGRAM.TYPES = 'TAB' order by PROGRAM.NUM";
    for (const store::Row& r : store::Query(tx, sql)) {
        channels.push_back(
            {r[0].AsInt(), r[1].BytesOrEmpty() + " (" + r[2].BytesOrEmpty() + ") " + r[3].BytesOrEmpty()});
    }
    return channels;
}

std::map<std::string, int> ReadChannelShifts(store::Transaction& tx, std::string_view dateText) {
    std::map<std::string, int> shifts;
    const std::string sql = "select PROGRAM.CHENELID, PROGRAM.SHIFTTIME from PROGRAM where " +
                            ProgrammeDateCondition(dateText) + " and PROGRAM.TYPES = 'TAB'";
    for (const store::Row& r : store::Query(tx, sql))
        shifts[r[0].BytesOrEmpty()] = r[1].IsNull() ? 0 : static_cast<int>(r[1].AsInt());
    return shifts;
}

namespace {

// The broadcast days of the date's table programmes, each once, earliest first.
std::vector<store::Date> ReadGlueDates(store::Transaction& tx, std::string_view dateText) {
    std::vector<store::Date> dates;
    const std::string sql = "select DISTINCT P.DATEPROG from PROGRAM,P where " + ProgrammeDateCondition(dateText) +
                            " and PROGRAM.DATEKEY=P.DATEKEY and PROGRAM.TYPES = 'TAB' order by PROGRAM.NUM";
    for (const store::Row& r : store::Query(tx, sql))
        dates.push_back(r[0].AsDate());
    // The query gives the days in programme order; the user picks a day from a calendar order.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

// Tells a gluing's progress over its days, each count once.
class DayCount {
public:
    DayCount(store::Transaction& tx, const GlueRequest& request, const GlueProgress& progress) : progress_(progress) {
        if (!progress_) return;
        if (!request.day) dates_ = ReadGlueDates(tx, request.dateText);
        total_ = request.day ? 1 : static_cast<int>(dates_.size());
        Tell(0);
    }
    // The rows have reached `date`: the days before it are glued.
    void Reached(const store::Date& date) {
        if (!progress_ || dates_.empty()) return; // one chosen day: done only at the end
        Tell(static_cast<int>(std::lower_bound(dates_.begin(), dates_.end(), date) - dates_.begin()));
    }
    void Finished() {
        if (progress_) Tell(total_);
    }

private:
    void Tell(int done) {
        if (done == told_) return;
        told_ = done;
        progress_(done, total_);
    }
    const GlueProgress& progress_;
    std::vector<store::Date> dates_;
    int total_ = 0;
    int told_ = -1;
};

} // namespace

std::vector<std::string> ReadGlueDays(store::Transaction& tx, std::string_view dateText) {
    const std::vector<store::Date> dates = ReadGlueDates(tx, dateText);
    std::vector<std::string> days;
    days.reserve(dates.size());
    for (const store::Date& date : dates)
        days.push_back(platform::FormatDate(date));
    return days;
}

std::string KeyList(const std::vector<std::int64_t>& keys) {
    if (keys.empty()) return "0";
    std::string list;
    for (const std::int64_t key : keys) {
        if (!list.empty()) list += "','";
        list += std::to_string(key);
    }
    return list;
}

void GlueDaysRowByRow(store::Transaction& tx, const GlueRequest& request,
                      const std::function<void(const text::TableRow&)>& onRow, const GlueProgress& progress) {
    DayCount days(tx, request, progress);
    // The items of the checked programmes. The join is written as an outer join with the key list in its
    // condition, then the unmatched rows are left out, which is the inner join: so the engine walks the date's
    // programmes first and tests the key list once per programme. Written as an inner join, the engine chose to
    // walk every item of the store and test the whole list for each (seconds for a thousand channels).
    std::string sql = "select P.DATEKEY, " + store::InlineBlob("P.EFIRTIME") + ", " + store::InlineBlob("P.TEXT") +
                      ", P.TYPES, " + store::InlineBlob("P.NAME") +
                      ", P.DATEPROG, PROGRAM.CHENELID, PROGRAM.SHIFTTIME from PROGRAM left join P on "
                      "PROGRAM.DATEKEY = P.DATEKEY and PROGRAM.DATEKEY in ('" +
                      KeyList(request.keys) + "') where " + ProgrammeDateCondition(request.dateText) +
                      " and P.DATEKEY is not null and " + std::string(kNotGuides);
    if (request.day) {
        // A day that is not a date text selects nothing, like a programme date that is not one.
        sql += " and P.DATEPROG ='" + (IsDateText(*request.day) ? *request.day : std::string("01.01.0001")) + "' ";
    }
    sql += " order by P.DATEPROG, PROGRAM.NUM, P.ID ";
    // The columns of a row of that query.
    constexpr std::size_t kKey = 0, kTime = 1, kText = 3, kTypes = 5, kName = 6, kDate = 8, kChannel = 9, kShift = 10;

    // Rows go out as they are complete; the rows skipped between them (spacers) go out empty.
    int emitted = 0;
    const text::TableRow emptyRow{};
    auto emit = [&](int index, const text::TableRow& row) {
        while (emitted + 1 < index) {
            onRow(emptyRow);
            ++emitted;
        }
        onRow(row);
        emitted = index;
    };

    store::StatusWriter gluedStatus(tx, store::ProgrammeStatus::Glued);
    text::TableRow row;
    int r = 0;
    std::optional<store::Date> dayDate;
    std::string day;
    std::string channel;
    bool marked = false;
    store::Statement(tx, sql).ForEachRow({}, [&](store::Row&& item) {
        const store::Date date = item[kDate].AsDate();
        const std::string& chenelId = item[kChannel].BytesOrEmpty();
        if (date != dayDate) {
            days.Reached(date);
            r += 2;
            day = platform::FormatDate(date);
            row = text::TableRow{};
            row[text::kColDate] = day;
            row[text::kColFullTitle] = DayHeading(date, request.dayName, request.monthName);
            emit(r, row);
            dayDate = date;
        }
        const std::string& time = store::InlineBlobBytes(item, kTime);
        if (chenelId != channel) {
            gluedStatus.Write(item[kKey].AsInt());
            marked = true;
            if (time.empty()) return;
            r += 2;
            row = text::TableRow{};
            row[text::kColDate] = day;
            row[text::kColFullTitle] = chenelId;
            emit(r, row);
            channel = chenelId;
        }
        const int shift = item[kShift].IsNull() ? 0 : static_cast<int>(item[kShift].AsInt());
        const bool adapt = request.adapt && shift != 0;
        auto adapted = [&](const std::string& value) {
            return adapt ? text::NormalizeTimes(value, shift, false, '.') : value;
        };
        ++r;
        row[text::kColNum] = std::to_string(r);
        row[text::kColDate] = day;
        row[text::kColTime] = adapted(time);
        row[text::kColFullTitle] = adapted(store::InlineBlobBytes(item, kText));
        row[text::kColType] = item[kTypes].BytesOrEmpty();
        row[text::kColTitle] = adapted(store::InlineBlobBytes(item, kName));
        row[text::kColChannel] = chenelId;
        emit(r, row);
    });
    emit(r + 1, emptyRow);            // the table's trailing empty row
    if (marked) tx.CommitRetaining(); // the "shown in a gluing" marks are made durable with the gluing
    days.Finished();
}

text::EditorTable GlueDays(store::Transaction& tx, const GlueRequest& request, const GlueProgress& progress) {
    text::EditorTable table;
    table.rows.push_back(text::EditorTable::Headers());
    GlueDaysRowByRow(
        tx, request, [&](const text::TableRow& row) { table.rows.push_back(row); }, progress);
    return table;
}

} // namespace orlamo::editor
