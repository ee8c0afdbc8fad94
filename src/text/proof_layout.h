// The print proof of a schedule: which pieces of text stand on which page and where. Day headings, channel
// headings and items (a time column and a title column) come either from an editor table or from saved lines;
// the layout is done here on byte strings, and the painter only measures text and draws each piece in its box.
#pragma once

#include "text/editor_table.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// PageNumber is the layout's own: the footer "стр. N из M" of every page.
enum class ProofKind { DayHeading, ChannelHeading, Item, PageNumber };

struct ProofLine {
    ProofKind kind = ProofKind::Item;
    std::string time;  // items only; may be empty
    std::string title; // the heading's text or the item's title
    bool operator==(const ProofLine&) const = default;
};

// The proof of an editor table. A row whose "№" and "Время" are both empty is a heading (the grid paints it
// green or yellow): a day heading when its full title contains one of dayName[1..7] (the yellow rule), else a
// channel heading; its text is the trimmed full title, and an empty one is a spacer, left out. Every other row
// is an item: the trimmed time, and as title the trimmed full title (full form) or the trimmed type, one space
// when the type is not empty, and the trimmed short title (short form); an item with neither is left out.
// Headings keep their text in both forms, unlike the saved lines of the short form.
std::vector<ProofLine> ProofOfTable(const EditorTable& table, LineForm form, const std::array<std::string, 8>& dayName);

// The proof of saved lines (time, one space, title). A line whose first word is a broadcast time (digits with
// '.' or ':' between them, as "7.30", "07:30:00" or "07.30-08.00") is an item. Any other non-empty line is a
// day heading when it contains one of dayName[1..7], a channel heading when it opens a block (it comes first or
// after an empty line), and else an item without a time (it follows an item). Empty lines are left out.
std::vector<ProofLine> ProofOfLines(const std::vector<std::string>& lines, const std::array<std::string, 8>& dayName);

// What the painter tells the layout; lengths in points, the origin at the top left of the printable area.
struct ProofMeasure {
    double pageWidth = 0;
    double pageHeight = 0;
    // Width of a one-line text in the font of its kind.
    std::function<double(ProofKind, std::string_view)> width;
    // Height of one line in the font of the kind.
    std::function<double(ProofKind)> lineHeight;
    // Number of lines (at least 1) the text takes when wrapped at `boxWidth` in the font of the kind.
    std::function<int(ProofKind, std::string_view, double)> lineCount;
};

// One piece of text and its box; the painter wraps the text at the box's width.
struct ProofPiece {
    ProofKind kind = ProofKind::Item;
    bool isTime = false; // the time column of an item
    std::string text;
    double x = 0, y = 0, width = 0, height = 0;
};
using ProofPage = std::vector<ProofPiece>;

// The space between the time column and the title column, and above a channel heading that does not open its
// page, in points.
inline constexpr double kProofColumnGap = 8;
inline constexpr double kProofChannelGap = 10;
// Below a day heading.
inline constexpr double kProofDayGap = 6;
// Above the page number, which stands in the last line of every page.
inline constexpr double kProofFooterGap = 6;

// The page number of page `page` (from 1) of `pages`: "стр. N из M".
std::string ProofPageNumber(int page, int pages);
// The heading of a channel continued from the page before: its name + " (продолжение)".
std::string ContinuedHeading(std::string_view channel);

// Pages of the proof, at least one. Each day heading opens a new page (one page a day, as the glued day is
// printed) unless nothing stands on the page yet; a channel heading never stands last on a page: it goes to the
// next page with its first item; a page that goes on with a channel's items opens with the channel's continued
// heading. The time column is as wide as the widest time (at most a third of the page), the title column takes the
// rest; headings span the page. A piece taller than a page stands alone on one. The last line of every page, below
// a gap, is its page number (kind PageNumber, spanning the page): the text stands above it.
std::vector<ProofPage> LayOutProof(const std::vector<ProofLine>& lines, const ProofMeasure& measure);

} // namespace orlamo::text
