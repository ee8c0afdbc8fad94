// Day gluing: the channel and day lists of a programme date, the gluing query over the checked programmes, and the
// walk over its rows that writes day headings, channel headings and numbered items and marks each channel block's
// programme as seen in the gluing.
#include "editor/core/day_gluing.h"

#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "store/programme_status.h"
#include "store/programme_types.h"
#include "text/time_normalizer.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
                            ProgrammeDateCondition(dateText) + " and " + std::string(store::kTableProgrammeCondition) +
                            " order by PROGRAM.NUM";
    for (const store::Row& r : store::Query(tx, sql)) {
        channels.push_back({r[0].AsInt(), r[1].BytesOrEmpty() + " (" + r[2].BytesOrEmpty() + ") " + r[3].BytesOrEmpty(),
                            r[1].BytesOrEmpty()});
    }
    return channels;
}

std::map<std::string, int> ReadChannelShifts(store::Transaction& tx, std::string_view dateText) {
    std::map<std::string, int> shifts;
    const std::string sql = "select PROGRAM.CHENELID, PROGRAM.SHIFTTIME from PROGRAM where " +
                            ProgrammeDateCondition(dateText) + " and " + std::string(store::kTableProgrammeCondition);
    for (const store::Row& r : store::Query(tx, sql))
        shifts[r[0].BytesOrEmpty()] = r[1].IsNull() ? 0 : static_cast<int>(r[1].AsInt());
    return shifts;
}

namespace {

// The broadcast days of the date's table programmes, each once, earliest first.
std::vector<store::Date> ReadGlueDates(store::Transaction& tx, std::string_view dateText) {
    std::vector<store::Date> dates;
    const std::string sql = "select DISTINCT P.DATEPROG from PROGRAM,P where " + ProgrammeDateCondition(dateText) +
                            " and PROGRAM.DATEKEY=P.DATEKEY and " + std::string(store::kTableProgrammeCondition) +
                            " order by PROGRAM.NUM";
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

namespace {

// The place of a programme's channel block within a day: its place among the keys of a page, else PROGRAM.NUM.
std::string ChannelOrderExpression(const GlueRequest& request) {
    if (!request.keysInOrder || request.keys.empty()) return "PROGRAM.NUM";
    std::string sql = "case PROGRAM.DATEKEY";
    for (std::size_t i = 0; i < request.keys.size(); ++i)
        sql += " when " + std::to_string(request.keys[i]) + " then " + std::to_string(i);
    return sql + " end";
}

// One item of the gluing query, as the walk over the glued table needs it.
struct GlueItem {
    store::Date date;
    std::int64_t dateKey = 0;
    std::string_view chenelId, time, text, types, name;
    int shift = 0; // SHIFTTIME, 0 when null
};

// The walk over the items in table order: day headings, channel headings and numbered items handed out as they
// are complete (the rows skipped between them, spacers, go out empty), each channel block's programme marked as
// seen in the gluing.
class GlueWalk {
public:
    GlueWalk(store::Transaction& tx, const GlueRequest& request,
             const std::function<void(const text::TableRow&)>& onRow, DayCount& days)
        : request_(request), onRow_(onRow), days_(days), gluedStatus_(tx, store::ProgrammeStatus::Glued) {}

    void Add(const GlueItem& item) {
        if (item.date != dayDate_) {
            days_.Reached(item.date);
            r_ += 2;
            day_ = platform::FormatDate(item.date);
            row_ = text::TableRow{};
            row_[text::kColDate] = day_;
            row_[text::kColFullTitle] = DayHeading(item.date, request_.dayName, request_.monthName);
            Emit(r_, row_);
            dayDate_ = item.date;
        }
        if (item.chenelId != channel_) {
            gluedStatus_.Write(item.dateKey);
            marked_ = true;
            if (item.time.empty()) return;
            r_ += 2;
            row_ = text::TableRow{};
            row_[text::kColDate] = day_;
            row_[text::kColFullTitle] = item.chenelId;
            Emit(r_, row_);
            channel_ = item.chenelId;
        }
        const bool adapt = request_.adapt && item.shift != 0;
        auto adapted = [&](std::string_view value) {
            return adapt ? text::NormalizeTimes(value, item.shift, false, '.') : std::string(value);
        };
        ++r_;
        row_[text::kColNum] = std::to_string(r_);
        row_[text::kColDate] = day_;
        row_[text::kColTime] = adapted(item.time);
        row_[text::kColFullTitle] = adapted(item.text);
        row_[text::kColType] = item.types;
        row_[text::kColTitle] = adapted(item.name);
        row_[text::kColChannel] = item.chenelId;
        Emit(r_, row_);
    }

    // The table's trailing empty row; tells whether a programme was marked.
    bool Finish() {
        Emit(r_ + 1, text::TableRow{});
        return marked_;
    }

private:
    void Emit(int index, const text::TableRow& row) {
        static const text::TableRow emptyRow{};
        while (emitted_ + 1 < index) {
            onRow_(emptyRow);
            ++emitted_;
        }
        onRow_(row);
        emitted_ = index;
    }

    const GlueRequest& request_;
    const std::function<void(const text::TableRow&)>& onRow_;
    DayCount& days_;
    store::StatusWriter gluedStatus_;
    text::TableRow row_;
    int r_ = 0;
    int emitted_ = 0;
    std::optional<store::Date> dayDate_;
    std::string day_;
    std::string channel_;
    bool marked_ = false;
};

// The texts of the items of one day, kept in blocks that never move, so that a view into them stays valid and
// nothing is copied as they grow.
class TextBlocks {
public:
    // Appends the pieces one after the other; returns where the first begins.
    const char* Append(std::initializer_list<std::string_view> pieces) {
        std::size_t n = 0;
        for (std::string_view p : pieces)
            n += p.size();
        if (blocks_.empty() || used_ + n > room_) {
            room_ = std::max(kBlock, n);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        for (std::string_view p : pieces) {
            std::copy(p.begin(), p.end(), at);
            at += p.size();
        }
        const char* first = blocks_.back().get() + used_;
        used_ += n;
        return first;
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t room_ = 0;
    std::size_t used_ = 0;
};

// An item of one day held until the day's items are in table order: programme order (NUM, a programme without
// one first, as the engine orders nulls), then arrival (ID). Its texts lie one after the other from `texts`.
struct HeldItem {
    std::int64_t id = 0;
    std::int64_t dateKey = 0;
    const char* texts = nullptr;
    std::uint32_t size[5] = {}; // channel, time, full title, type, title
    std::int32_t num = 0;
    std::int32_t shift = 0;
    bool hasNum = false;
};

} // namespace

void GlueDaysRowByRow(store::Transaction& tx, const GlueRequest& request,
                      const std::function<void(const text::TableRow&)>& onRow, const GlueProgress& progress,
                      GlueMarks marks) {
    DayCount days(tx, request, progress);
    // The items of the checked programmes. The join is written as an outer join with the key list in its
    // condition, then the unmatched rows are left out, which is the inner join: so the engine walks the date's
    // programmes first and tests the key list once per programme. Written as an inner join, the engine chose to
    // walk every item of the store and test the whole list for each (seconds for a thousand channels).
    // The engine takes at most 1,500 values in one list. More keys than kGlueKeysInOneQuery go in ascending order
    // in batches of kGlueKeysPerBatch, one query each that walks only the programmes between the batch's first
    // and last key (the key's index), and their rows are put back into the one order of the gluing. (Measured
    // on 5,000 programmes of a date: unsorted batches of 1,000 cost 4 times the whole date read without a list,
    // since every programme is tested against every list; these batches 1.2 times, about what a join on a table
    // of the keys costs, which would be a table more in every store.)
    std::vector<std::int64_t> keys = request.keys;
    const bool batched = keys.size() > kGlueKeysInOneQuery;
    const std::size_t perBatch = batched ? kGlueKeysPerBatch : std::max<std::size_t>(1, keys.size());
    if (batched) { // a key given twice is one programme, as in one list
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    const std::size_t batches = std::max<std::size_t>(1, (keys.size() + perBatch - 1) / perBatch);
    auto itemsSql = [&](std::size_t batch) {
        const auto first = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), batch * perBatch));
        const auto last = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), (batch + 1) * perBatch));
        const std::string range =
            batched ? " and PROGRAM.DATEKEY between " + std::to_string(*first) + " and " + std::to_string(*(last - 1))
                    : std::string();
        return "select P.DATEKEY, " + store::InlineBlob("P.EFIRTIME") + ", " + store::InlineBlob("P.TEXT") +
               ", P.TYPES, " + store::InlineBlob("P.NAME") + ", P.DATEPROG, PROGRAM.CHENELID, PROGRAM.SHIFTTIME, " +
               ChannelOrderExpression(request) +
               " as NUM, P.ID from PROGRAM left join P "
               "on PROGRAM.DATEKEY = P.DATEKEY and PROGRAM.DATEKEY in ('" +
               KeyList(std::vector<std::int64_t>(first, last)) + "') where " +
               ProgrammeDateCondition(request.dateText) + range + " and P.DATEKEY is not null and " +
               std::string(kNotGuides);
    };
    // The columns of a row of that query, by name.
    struct Columns {
        explicit Columns(const store::Row& r)
            : key(r.IndexOf("DATEKEY")), time(r.IndexOf("EFIRTIME")), text(r.IndexOf("TEXT")),
              types(r.IndexOf("TYPES")), name(r.IndexOf("NAME")), date(r.IndexOf("DATEPROG")),
              channel(r.IndexOf("CHENELID")), shift(r.IndexOf("SHIFTTIME")), num(r.IndexOf("NUM")),
              id(r.IndexOf("ID")) {}
        std::size_t key, time, text, types, name, date, channel, shift, num, id;
    };
    std::optional<Columns> c;
    auto columnsOf = [&](const store::Row& item) -> const Columns& {
        if (!c) c.emplace(item);
        return *c;
    };
    auto shiftOf = [&](const store::Row& item) {
        return item[c->shift].IsNull() ? 0 : static_cast<int>(item[c->shift].AsInt());
    };

    GlueWalk walk(tx, request, onRow, days);
    if (!request.day) {
        // The whole week in the engine's order, so that the rows, and the days of the progress, come as the query
        // reaches them.
        const std::string kOrder = " order by P.DATEPROG, " + ChannelOrderExpression(request) + ", P.ID ";
        auto add = [&](const store::Row& item) {
            const Columns& k = columnsOf(item);
            walk.Add({item[k.date].AsDate(), item[k.key].AsInt(), item[k.channel].BytesOrEmpty(),
                      store::InlineBlobBytes(item, k.time), store::InlineBlobBytes(item, k.text),
                      item[k.types].BytesOrEmpty(), store::InlineBlobBytes(item, k.name), shiftOf(item)});
        };
        if (batches == 1) {
            store::Statement(tx, itemsSql(0) + kOrder).ForEachRow({}, [&](store::Row&& item) { add(item); });
        } else {
            // Each batch's rows come in that order; the next row of the gluing is the first among their next rows.
            std::vector<store::Statement> statements;
            statements.reserve(batches);
            for (std::size_t b = 0; b < batches; ++b)
                statements.emplace_back(tx, itemsSql(b) + kOrder);
            std::vector<store::RowCursor> cursors;
            std::vector<std::optional<store::Row>> next(batches);
            cursors.reserve(batches);
            for (std::size_t b = 0; b < batches; ++b) {
                cursors.emplace_back(statements[b]);
                next[b] = cursors[b].Next();
            }
            // The engine's order: DATEPROG, then NUM (null first), then ID, which is unique.
            auto before = [&](const store::Row& a, const store::Row& b) {
                const Columns& k = columnsOf(a);
                if (a[k.date].AsDate() != b[k.date].AsDate()) return a[k.date].AsDate() < b[k.date].AsDate();
                if (a[k.num].IsNull() != b[k.num].IsNull()) return a[k.num].IsNull();
                if (!a[k.num].IsNull() && a[k.num].AsInt() != b[k.num].AsInt())
                    return a[k.num].AsInt() < b[k.num].AsInt();
                return a[k.id].AsInt() < b[k.id].AsInt();
            };
            // The batches whose next row is first on top.
            auto later = [&](std::size_t x, std::size_t y) { return before(*next[y], *next[x]); };
            std::vector<std::size_t> heap;
            for (std::size_t b = 0; b < batches; ++b)
                if (next[b]) heap.push_back(b);
            std::make_heap(heap.begin(), heap.end(), later);
            while (!heap.empty()) {
                std::pop_heap(heap.begin(), heap.end(), later);
                const std::size_t first = heap.back();
                add(*next[first]);
                next[first] = cursors[first].Next();
                if (next[first])
                    std::push_heap(heap.begin(), heap.end(), later);
                else
                    heap.pop_back();
            }
        }
    } else {
        // One day: its items are put in table order here. Sorted by the engine, every item would pass through the
        // engine's sort space (tens of megabytes, then temporary files, for a newsroom's day); held here, an item
        // takes its texts and a few numbers.
        // A day that is not a date text selects nothing, like a programme date that is not one.
        const std::string dayCondition =
            " and P.DATEPROG ='" + (IsDateText(*request.day) ? *request.day : std::string("01.01.0001")) + "' ";
        TextBlocks texts;
        std::vector<HeldItem> held;
        std::optional<store::Date> date;
        for (std::size_t b = 0; b < batches; ++b)
            store::Statement(tx, itemsSql(b) + dayCondition).ForEachRow({}, [&](store::Row&& item) {
                const Columns& k = columnsOf(item);
                if (!date) date = item[k.date].AsDate();
                const std::string_view pieces[5] = {item[k.channel].BytesOrEmpty(),
                                                    store::InlineBlobBytes(item, k.time),
                                                    store::InlineBlobBytes(item, k.text), item[k.types].BytesOrEmpty(),
                                                    store::InlineBlobBytes(item, k.name)};
                HeldItem h;
                h.id = item[k.id].AsInt();
                h.dateKey = item[k.key].AsInt();
                h.texts = texts.Append({pieces[0], pieces[1], pieces[2], pieces[3], pieces[4]});
                for (int k = 0; k < 5; ++k)
                    h.size[k] = static_cast<std::uint32_t>(pieces[k].size());
                h.hasNum = !item[k.num].IsNull();
                h.num = h.hasNum ? static_cast<std::int32_t>(item[k.num].AsInt()) : 0;
                h.shift = shiftOf(item);
                held.push_back(h);
            });
        std::sort(held.begin(), held.end(), [](const HeldItem& a, const HeldItem& b) {
            if (a.hasNum != b.hasNum) return !a.hasNum;
            if (a.num != b.num) return a.num < b.num;
            return a.id < b.id;
        });
        for (const HeldItem& h : held) {
            std::string_view piece[5];
            const char* at = h.texts;
            for (int k = 0; k < 5; ++k) {
                piece[k] = std::string_view(at, h.size[k]);
                at += h.size[k];
            }
            walk.Add({*date, h.dateKey, piece[0], piece[1], piece[2], piece[3], piece[4], h.shift});
        }
    }
    const bool marked = walk.Finish();
    // The "shown in a gluing" marks are made durable with the gluing.
    if (marked && marks == GlueMarks::CommittedWithTheRows) tx.CommitRetaining();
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
