// The print proof's layout: the kinds of its lines, read from an editor table or from saved lines, and their
// places on the pages.
#include "text/proof_layout.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <algorithm>

namespace orlamo::text {

using namespace cp1251::literals;

namespace {

// The search takes a name anywhere in the text, byte for byte, so letter case must match. Slot 0
// is never looked at. Empty names must be skipped, because an empty string is found in every text
// and would turn every heading into a day.
bool NamesADay(std::string_view text, const std::array<std::string, 8>& dayName) {
    for (std::size_t d = 1; d < dayName.size(); ++d)
        if (!dayName[d].empty() && text.find(dayName[d]) != std::string_view::npos) return true;
    return false;
}

const std::string& Cell(const TableRow& row, Column c) {
    return row[static_cast<std::size_t>(c)];
}

// Groups of one or two digits, at least two of them, each separator '.', ':' or '-'.
bool IsBroadcastTime(std::string_view word) {
    int groups = 0;
    std::size_t digits = 0;
    // The loop runs one step past the last byte, so the end of the word closes the last group just
    // as a separator does. "7.30" gives two groups and passes, "2025" fails at its third digit,
    // "12" has one group only, and an empty word fails at once for want of digits.
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && cp1251::IsDigit(static_cast<unsigned char>(word[i]))) {
            if (++digits > 2) return false;
            continue;
        }
        if (digits == 0) return false; // a separator with no digits before it, or one at the end
        ++groups;
        digits = 0;
        if (i < word.size() && word[i] != '.' && word[i] != ':' && word[i] != '-') return false;
    }
    return groups >= 2;
}

} // namespace

std::vector<ProofLine> ProofOfTable(const EditorTable& table, LineForm form,
                                    const std::array<std::string, 8>& dayName) {
    std::vector<ProofLine> lines;
    // Starts at 1, so row 0 never becomes a proof line.
    for (int r = 1; r < table.RowCount(); ++r) {
        const TableRow& row = table.rows[static_cast<std::size_t>(r)];
        // The cells are tested untrimmed: a single blank in either one makes the row an item, not
        // a heading.
        if (Cell(row, kColNum).empty() && Cell(row, kColTime).empty()) {
            const std::string_view text = cp1251::TrimView(Cell(row, kColFullTitle));
            if (text.empty()) continue;
            lines.push_back(
                {NamesADay(text, dayName) ? ProofKind::DayHeading : ProofKind::ChannelHeading, {}, std::string(text)});
            continue;
        }
        ProofLine item{ProofKind::Item, cp1251::Trim(Cell(row, kColTime)), {}};
        if (form == LineForm::Short) {
            const std::string_view type = cp1251::TrimView(Cell(row, kColType));
            if (!type.empty()) item.title.append(type).append(1, ' ');
            item.title.append(cp1251::TrimView(Cell(row, kColTitle)));
        } else {
            item.title = cp1251::Trim(Cell(row, kColFullTitle));
        }
        // Drops a row that has a number but neither a time nor a title.
        if (item.time.empty() && item.title.empty()) continue;
        lines.push_back(std::move(item));
    }
    return lines;
}

std::vector<ProofLine> ProofOfLines(const std::vector<std::string>& lines, const std::array<std::string, 8>& dayName) {
    std::vector<ProofLine> proof;
    // True at the start and after an empty line. Any non-empty line uses it up, a day heading
    // included, so an untimed line directly below a day heading becomes an item.
    bool opensBlock = true;
    for (const std::string& raw : lines) {
        const std::string_view line = cp1251::TrimView(raw);
        if (line.empty()) {
            opensBlock = true;
            continue;
        }
        const std::size_t blank = line.find_first_of(" \t");
        const std::string_view first = line.substr(0, blank);
        // The time is tested before the day names, so a timed item whose title mentions a day
        // stays an item.
        if (IsBroadcastTime(first)) {
            const std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
            proof.push_back({ProofKind::Item, std::string(first), std::string(cp1251::TrimView(rest))});
        } else if (NamesADay(line, dayName)) {
            proof.push_back({ProofKind::DayHeading, {}, std::string(line)});
        } else {
            proof.push_back({opensBlock ? ProofKind::ChannelHeading : ProofKind::Item, {}, std::string(line)});
        }
        opensBlock = false;
    }
    return proof;
}

std::string ProofPageNumber(int page, int pages) {
    return std::string("стр. "_w1251) + std::to_string(page) + std::string(" из "_w1251) + std::to_string(pages);
}

std::string ContinuedHeading(std::string_view channel) {
    return std::string(channel) + std::string(" (продолжение)"_w1251);
}

std::vector<ProofPage> LayOutProof(const std::vector<ProofLine>& lines, const ProofMeasure& measure) {
    double widestTime = 0;
    for (const ProofLine& line : lines)
        if (line.kind == ProofKind::Item && !line.time.empty())
            widestTime = std::max(widestTime, measure.width(ProofKind::Item, line.time));
    // With a page 300 wide and a widest time of 40 the column is 48 and titles get 252; a widest
    // time of 200 is capped at 100 and wraps. Without any times the column is 0 and titles start
    // at the left edge.
    const double timeColumn =
        widestTime > 0 ? std::min(widestTime + kProofColumnGap, measure.pageWidth / 3) : 0; // the gap included
    const double titleWidth = measure.pageWidth - timeColumn;

    auto height = [&](ProofKind kind, std::string_view text, double width) {
        return std::max(1, measure.lineCount(kind, text, width)) * measure.lineHeight(kind);
    };
    // An item is as tall as the taller of its two wrapped columns. The floor of 1.0 keeps the
    // wrapping width positive when the column is hardly wider than its gap.
    auto itemHeight = [&](const ProofLine& item) {
        double h = height(ProofKind::Item, item.title, titleWidth);
        if (!item.time.empty())
            h = std::max(h, height(ProofKind::Item, item.time, std::max(timeColumn - kProofColumnGap, 1.0)));
        return h;
    };

    // The text stands above the page number and its gap.
    const double footerHeight = measure.lineHeight(ProofKind::PageNumber);
    const double pageHeight = measure.pageHeight - footerHeight - kProofFooterGap;

    // One page exists from the start, so pages.back() is valid throughout and empty input still
    // gives a numbered page.
    std::vector<ProofPage> pages(1);
    double y = 0;
    auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };
    std::string channel; // the heading of the channel whose items are being laid out; none before the first
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProofLine& line = lines[i];
        switch (line.kind) {
        case ProofKind::DayHeading: {
            if (!pages.back().empty()) newPage();
            // Without this, items that spill over before the day's first channel heading would be
            // put under the previous day's channel.
            channel.clear();
            const double h = height(line.kind, line.title, measure.pageWidth);
            pages.back().push_back({line.kind, false, line.title, 0, y, measure.pageWidth, h});
            y += h + kProofDayGap;
            break;
        }
        case ProofKind::ChannelHeading: {
            double gap = pages.back().empty() ? 0 : kProofChannelGap;
            const double h = height(line.kind, line.title, measure.pageWidth);
            // Looks one line ahead so the heading moves together with its first item. With 700 of
            // text height, y at 650, a gap of 10, a heading of 20 and an item of 30, the sum of
            // 710 sends both to a new page, where the gap is dropped.
            const bool itemFollows = i + 1 < lines.size() && lines[i + 1].kind == ProofKind::Item;
            const double withFirst = gap + h + (itemFollows ? itemHeight(lines[i + 1]) : 0);
            if (y + withFirst > pageHeight && !pages.back().empty()) {
                newPage();
                gap = 0;
            }
            // Keeps the plain title, so a channel running over several pages gets the suffix once
            // on each, not added up.
            channel = line.title;
            pages.back().push_back({line.kind, false, line.title, 0, y + gap, measure.pageWidth, h});
            y += gap + h;
            break;
        }
        case ProofKind::Item: {
            const double h = itemHeight(line);
            // The test for an empty page lets an item taller than the page be placed anyway
            // instead of leaving a blank page before it.
            if (y + h > pageHeight && !pages.back().empty()) {
                newPage();
                if (!channel.empty()) {
                    const std::string heading = ContinuedHeading(channel);
                    const double hh = height(ProofKind::ChannelHeading, heading, measure.pageWidth);
                    pages.back().push_back({ProofKind::ChannelHeading, false, heading, 0, 0, measure.pageWidth, hh});
                    y = hh;
                }
            }
            // Both pieces share y and the full item height, which keeps the columns level; an
            // empty text gets no piece.
            if (!line.time.empty())
                pages.back().push_back({line.kind, true, line.time, 0, y, timeColumn - kProofColumnGap, h});
            if (!line.title.empty())
                pages.back().push_back({line.kind, false, line.title, timeColumn, y, titleWidth, h});
            y += h;
            break;
        }
        case ProofKind::PageNumber:
            break; // the layout's own
        }
    }
    // Numbering waits until the total is known. It must also stay behind the loop because the page
    // breaks above test whether a page is empty, and a footer would make every page look filled.
    const int count = static_cast<int>(pages.size());
    for (int p = 0; p < count; ++p)
        pages[static_cast<std::size_t>(p)].push_back({ProofKind::PageNumber, false, ProofPageNumber(p + 1, count), 0,
                                                      measure.pageHeight - footerHeight, measure.pageWidth,
                                                      footerHeight});
    return pages;
}

} // namespace orlamo::text
