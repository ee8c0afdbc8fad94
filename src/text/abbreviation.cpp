// The abbreviated variant: quoted segments of the full title, the abbreviation rules with their zones and actions,
// the closing full stop, quote removal, the "SOKR" pairs and the age rating; and the variant's text lines.
#include "text/abbreviation.h"

#include "platform/cp1251.h"
#include "text/pattern_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace orlamo::text {

namespace {

constexpr char kQuote = '"';
constexpr size_t kSlotCount = 5;

// A quote is a closing one at the end of the text or before a space, '.', ',', ')', ':' or ';'.
bool IsClosingQuote(std::string_view s, size_t i) {
    if (i + 1 >= s.size()) return true;
    switch (s[i + 1]) {
    case ' ':
    case '.':
    case ',':
    case ')':
    case ':':
    case ';':
        return true;
    default:
        return false;
    }
}

// Every two adjacent quotes become quote, full stop, space, quote: '"A""B"' -> '"A". "B"'.
std::string SplitAdjacentQuotes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == kQuote && i + 1 < s.size() && s[i + 1] == kQuote) {
            out += "\". \"";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool EndsWithStop(std::string_view s) {
    if (s.empty()) return false;
    const char c = s.back();
    return c == '.' || c == '!' || c == '?';
}

// The set of byte values a text holds: a rule whose lower-cased find text uses a byte the zone text lacks cannot
// match, which spares most substring searches.
struct ByteSet {
    std::array<uint64_t, 4> bits{};
    void Add(unsigned char c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    bool Covers(const ByteSet& other) const {
        for (size_t i = 0; i < bits.size(); ++i)
            if (other.bits[i] & ~bits[i]) return false;
        return true;
    }
};

class LowerTable {
public:
    LowerTable() {
        for (int c = 0; c < 256; ++c)
            table_[static_cast<size_t>(c)] = static_cast<char>(cp1251::ToLower(static_cast<unsigned char>(c)));
    }
    // Lower-cases `s` into `out` and collects its bytes into `set`.
    void Lower(std::string_view s, std::string& out, ByteSet& set) const {
        out.resize(s.size());
        set = ByteSet{};
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = table_[static_cast<unsigned char>(s[i])];
            out[i] = c;
            set.Add(static_cast<unsigned char>(c));
        }
    }

private:
    std::array<char, 256> table_{};
};

const LowerTable& Lowering() {
    static const LowerTable table;
    return table;
}

enum class Action { None, TypeOnly, RemoveQuotes, Delete };

// A rule made ready for one run: its find text lower-cased once, never per row.
struct PreparedRule {
    const AbbrevRule* rule = nullptr;
    std::string find;       // FIND_TYPE lower-cased
    ByteSet findBytes;      //   and its bytes
    std::string deleteText; // for "D" in zone 2: FIND_TYPE ending '":' with the colon made a full stop, lower-cased
    Action action = Action::None;
};

std::vector<PreparedRule> PrepareRules(std::span<const AbbrevRule> rules) {
    std::vector<PreparedRule> prepared;
    prepared.reserve(rules.size());
    const LowerTable& lower = Lowering();
    for (const AbbrevRule& rule : rules) {
        // An empty find text or a zone other than 0, 1 or 2 never acts.
        if (rule.findType.empty() || rule.zone < 0 || rule.zone > 2) continue;
        PreparedRule p;
        p.rule = &rule;
        lower.Lower(rule.findType, p.find, p.findBytes);
        if (rule.action == "N")
            p.action = Action::TypeOnly;
        else if (rule.action == "\"")
            p.action = Action::RemoveQuotes;
        else if (rule.action == "D")
            p.action = Action::Delete;
        if (p.action == Action::Delete && rule.zone == 2) {
            const std::string& f = rule.findType;
            if (f.size() >= 2 && f[f.size() - 2] == kQuote && f.back() == ':') {
                std::string del = f;
                del.back() = '.';
                ByteSet unused;
                lower.Lower(del, p.deleteText, unused);
            }
        }
        prepared.push_back(std::move(p));
    }
    return prepared;
}

// A zone text lower-cased with its byte set.
struct ZoneText {
    std::string lower;
    ByteSet bytes;
};

// Deletes `length` bytes at the first occurrence of `lowerNeedle` in `title` (case ignored) and trims the rest.
bool DeleteFirst(std::string& title, const ZoneText& titleLower, std::string_view lowerNeedle) {
    const size_t pos = titleLower.lower.find(lowerNeedle);
    if (pos == std::string::npos) return false;
    title.erase(pos, lowerNeedle.size());
    title = cp1251::Trim(title);
    return true;
}

// The rules on one row; returns whether a matching rule asked for the quotes to be removed.
bool ApplySokrRules(TableRow& row, const std::string& rowText, const std::vector<PreparedRule>& rules) {
    bool quoteRule = false;
    std::string& title = row[kColTitle];
    const LowerTable& lower = Lowering();
    if (!rules.empty()) {
        ZoneText outside;
        ZoneText full;
        ZoneText current; // the short title as it stands, refreshed after a rule changed it
        lower.Lower(rowText, outside.lower, outside.bytes);
        lower.Lower(row[kColFullTitle], full.lower, full.bytes);
        lower.Lower(title, current.lower, current.bytes);
        auto refresh = [&] { lower.Lower(title, current.lower, current.bytes); };

        for (const PreparedRule& p : rules) {
            const int zone = p.rule->zone;
            const ZoneText& text = zone == 0 ? outside : zone == 1 ? current : full;
            if (!text.bytes.Covers(p.findBytes) || text.lower.find(p.find) == std::string::npos) continue;
            switch (p.action) {
            case Action::TypeOnly:
                title.clear();
                refresh();
                break;
            case Action::RemoveQuotes:
                quoteRule = true;
                break;
            case Action::Delete:
                // Zone 0 deletes nothing; zone 2 only a find text that ends with a quote and a colon.
                if (zone == 1) {
                    if (DeleteFirst(title, current, p.find)) refresh();
                } else if (zone == 2 && !p.deleteText.empty()) {
                    if (DeleteFirst(title, current, p.deleteText)) refresh();
                }
                break;
            case Action::None:
                break;
            }
            if (!p.rule->spType.empty()) row[kColType] = p.rule->spType;
        }
    }
    // A row without a type takes its full title as its title.
    if (cp1251::TrimView(row[kColType]).empty()) title = row[kColFullTitle];
    return quoteRule;
}

// The closing full stop: on the title, or on the type when the title is empty.
void AppendClosingStop(TableRow& row) {
    std::string& title = row[kColTitle];
    std::string& type = row[kColType];
    if (!title.empty()) {
        if (!EndsWithStop(title) && title != "-") title += '.';
    } else if (!type.empty()) {
        if (!EndsWithStop(type)) type += '.';
    }
}

// The first age rating of the full title, " (16+)" style before " [16+]" style; empty when there is none.
std::string_view FindAgeRating(std::string_view fullTitle) {
    static constexpr std::string_view kRatings[] = {" (0+)", " (6+)", " (12+)", " (16+)", " (18+)",
                                                    " [0+]", " [6+]", " [12+]", " [16+]", " [18+]"};
    for (std::string_view rating : kRatings)
        if (fullTitle.find(rating) != std::string_view::npos) return rating;
    return {};
}

// At least 6 bytes long (quotes included) with at most one small Latin or Russian letter.
bool IsCapital(size_t length, size_t smallLetters) {
    return length >= 6 && smallLetters <= 1;
}

size_t SmallLetters(std::string_view text) {
    size_t small = 0;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (cp1251::IsLatinSmall(c) || cp1251::IsRussianSmall(c)) ++small;
    }
    return small;
}

// Segments gathered in one place of the title. Whether they make a capital segment follows from their length and
// their count of small letters, both kept as the slot grows, so a long slot is never read again.
struct Slot {
    std::string text;
    size_t smallLetters = 0;
    void Append(std::string_view part) {
        text += part;
        smallLetters += SmallLetters(part);
    }
    bool Capital() const { return IsCapital(text.size(), smallLetters); }
};

} // namespace

int ZoneFromText(std::string_view zoneFind) {
    size_t i = 0;
    bool negative = false;
    if (!zoneFind.empty() && (zoneFind[0] == '-' || zoneFind[0] == '+')) {
        negative = zoneFind[0] == '-';
        i = 1;
    }
    if (i >= zoneFind.size()) return 0;
    long long value = 0;
    for (; i < zoneFind.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(zoneFind[i]);
        if (!cp1251::IsDigit(c)) return 0;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

bool IsCapitalSegment(std::string_view segment) {
    return IsCapital(segment.size(), SmallLetters(segment));
}

// The passes over the quotes. Each pass takes the first quote left in the title and, unless that one is closing,
// everything up to the next closing quote as one segment, which leaves the title. A title is therefore always the
// text kept in place by earlier passes (holding no quote) followed by the unread rest of the full title, and each
// pass goes on where the previous one stopped: every byte is read once, however many quotes there are.
QuotedSplit SplitQuotedSegments(std::string_view fullTitle) {
    const std::string_view s = fullTitle;
    std::string outside;
    std::string kept; // text that passes left in place, before the unread rest s[next..]
    size_t next = 0;
    std::array<Slot, kSlotCount> slots;
    bool anyCapital = false; // any slot was a capital segment after any pass, the fifth included
    size_t current = 0;

    const bool enoughQuotes = std::count(s.begin(), s.end(), kQuote) >= 2;
    bool firstQuote = true;
    for (size_t open; enoughQuotes && (open = s.find(kQuote, next)) != std::string_view::npos;) {
        if (IsClosingQuote(s, open)) {
            // A pass that begins with a closing quote continues the previous segment with everything up to it.
            if (current > 0) --current;
            slots[current].Append(kept);
            slots[current].Append(s.substr(next, open + 1 - next));
            kept.clear();
            next = open + 1;
        } else {
            // The row's first quote opens a segment: the text before it belongs to the outside text.
            if (firstQuote) {
                outside += cp1251::TrimView(s.substr(0, open));
                next = open;
            }
            size_t close = open + 1;
            while ((close = s.find(kQuote, close)) != std::string_view::npos && !IsClosingQuote(s, close))
                ++close;
            // An opening quote without a closing one takes the rest of the text.
            if (close == std::string_view::npos) close = s.size() - 1;
            kept += s.substr(next, open - next);
            slots[current].Append(s.substr(open, close + 1 - open));
            next = close + 1;
        }
        firstQuote = false;
        anyCapital = anyCapital || slots[current].Capital();
        // From the fifth segment on, everything gathers in the fifth slot, which never reaches the title.
        if (current + 1 < kSlotCount) ++current;
    }

    QuotedSplit split;
    split.outside = std::move(outside);
    kept += s.substr(next);
    split.outside += cp1251::TrimView(kept);
    std::string joined;
    for (size_t k = 0; k < current; ++k) {
        if (anyCapital && !slots[k].Capital()) continue;
        joined += slots[k].text;
        ++split.keptSegments;
    }
    split.title = cp1251::Trim(SplitAdjacentQuotes(joined));
    return split;
}

void BuildAbbreviatedVariant(EditorTable& table, std::span<const AbbrevRule> rules,
                             std::span<const ReplacePair> sokrPairs) {
    const std::vector<PreparedRule> prepared = PrepareRules(rules);
    const int rowCount = table.RowCount();
    for (int r = 1; r < rowCount; ++r) {
        TableRow& row = table.rows[static_cast<size_t>(r)];
        QuotedSplit split = SplitQuotedSegments(row[kColFullTitle]);
        row[kColTitle] = std::move(split.title);
        const bool quoteRule = ApplySokrRules(row, split.outside, prepared);
        AppendClosingStop(row);
        if (quoteRule || (split.keptSegments == 1 && split.outside.empty())) {
            std::string& title = row[kColTitle];
            title.erase(std::remove(title.begin(), title.end(), kQuote), title.end());
        }
    }
    // The "SOKR" pairs, each over every title in turn; no full stop is added afterwards.
    for (const ReplacePair& pair : sokrPairs) {
        const PatternPair pattern(pair.find, pair.replacement);
        if (!pattern.CanMatch()) continue;
        for (int r = 1; r < rowCount; ++r)
            pattern.Apply(table.Cell(r, kColTitle));
    }
    // The age rating goes last, once.
    for (int r = 1; r < rowCount; ++r) {
        std::string& title = table.Cell(r, kColTitle);
        if (title.empty()) continue;
        const std::string_view rating = FindAgeRating(table.Cell(r, kColFullTitle));
        if (rating.empty() || title.find(rating) != std::string::npos) continue;
        title += rating;
        title += '.';
    }
}

std::string AbbreviatedLine(const TableRow& row) {
    std::string line;
    if (!row[kColTime].empty()) {
        line += cp1251::TrimView(row[kColTime]);
        line += ' ';
    }
    if (!row[kColType].empty()) {
        line += cp1251::TrimView(row[kColType]);
        line += ' ';
    }
    line += cp1251::TrimView(row[kColTitle]);
    return line;
}

std::vector<std::string> AbbreviatedVariantLines(const EditorTable& table) {
    std::vector<std::string> lines;
    for (int r = 1; r < table.RowCount(); ++r)
        lines.push_back(AbbreviatedLine(table.rows[static_cast<size_t>(r)]));
    return lines;
}

} // namespace orlamo::text
