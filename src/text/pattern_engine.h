// The caret pattern language of the auto-replace lists: one find/replacement pair applied to one subject.
//
// Find text: literal bytes and the elements ^* (byte above 32), ^S (0xC0-0xDF), ^s (0xE0-0xFF), ^# (digit),
// ^p (one CR or LF), ^t (TAB), ^~ (the run up to the next CR/LF or the end). ^*, ^S, ^s, ^#, ^~ capture into
// slots 1..9 in the order they stand; later ones still match but are not kept. A caret followed by anything
// else, or a lone caret at the end, makes the find text match nowhere.
// Replacement: ^p -> LF, ^t -> TAB, ^0..^9 -> the slot (slot 0 is always empty); any other caret stays. It is
// expanded in one left-to-right pass over the text as written: slot contents are never scanned again, and the
// written text behind the first expanded sequence is cut after its first 255 characters.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// What a match whose replacement expands to "Del" does.
enum class DelEffect {
    EmptySubject, // the subject becomes empty and the call ends (a table cell)
    RemoveLines,  // the line(s) holding the match go with their line ends; the scan goes on behind them (text view)
};

// One find/replacement pair, parsed once so that it can be applied to many subjects.
class PatternPair {
public:
    PatternPair(std::string_view find, std::string_view replacement);

    // Applies the pair to `subject` in place: leftmost matches, never overlapping; inserted replacement text is
    // not matched again; a match of zero length is ignored. "No" (after expansion) leaves the match and the scan
    // moves one character on. Time linear in the subject. Returns true when "Del" fired.
    bool Apply(std::string& subject, DelEffect del = DelEffect::EmptySubject) const;

    // Apply with "Del" emptying the subject, on a subject that stays as it is: returns the result, which is
    // `subject` itself when nothing was replaced and otherwise lies in `out` (overwritten; its room is kept for the
    // next call). `deleted` tells whether "Del" fired (the result is then empty).
    std::string_view Rewrite(std::string_view subject, std::string& out, bool& deleted) const;

    // False when the find text is empty or holds an unknown caret element or a lone trailing caret.
    bool CanMatch() const { return valid_; }

    // True when no match can hold a CR or LF (the find text has no ^p and no line break byte). Such a pair gives
    // the same result on a text cut behind any line break, piece by piece, as on the whole text, unless "Del" fires.
    bool MatchesWithinLines() const;

    // False when no match can make the replacement expand to "Del", whatever the slots capture. Cautious: a slot
    // written twice is judged as if each copy could differ.
    bool MayExpandToDel() const;

private:
    enum class Kind : unsigned char {
        Literal,
        Any,
        Capital,
        Small,
        Digit,
        LineBreak,
        Tab,
        Run,
        Lf,
        TabOut,
        Slot,
        Text
    };
    struct Element {
        Kind kind;
        unsigned char byte = 0; // Literal: the byte
        signed char slot = -1;  // capturing element: its slot 1..9, or -1 when not kept
    };
    struct Token {
        Kind kind;          // Text, Lf, TabOut, Slot
        std::size_t offset; // Text: span of written_; Slot: the slot number in offset
        std::size_t length;
    };
    struct EolCache {
        std::size_t from = std::string_view::npos;
        std::size_t eol = 0;
    };
    using Slots = std::array<std::string_view, 10>;

    static bool Fits(const Element& e, unsigned char c);
    // Scans `s` once; the result goes to `out` (returns true) unless nothing was replaced. With EmptySubject a "Del"
    // ends the scan at once, leaving `out` unspecified.
    bool Scan(std::string_view s, std::string& out, DelEffect del, bool& deleted) const;
    // Tries the elements behind the literal start at `p`, whose literal start the caller has found there.
    bool MatchAt(std::string_view s, std::size_t p, std::size_t& end, Slots& slots,
                 std::vector<EolCache>& caches) const;
    std::size_t ExpandedLength(const Slots& slots) const;
    void AppendExpansion(std::string& out, const Slots& slots) const;

    bool valid_ = false;
    std::vector<Element> elements_;
    std::string prefix_; // the literal bytes the find text starts with
    std::size_t runCount_ = 0;
    std::string written_; // the replacement as written, after the 255-character cut
    std::vector<Token> tokens_;
};

// Reserves room for `n` bytes in `s`. A buffer of several megabytes is offered huge pages where the system has them
// (a hint only): first touching a fresh 30 MB buffer page by page otherwise costs more than the pattern work itself.
void ReserveLarge(std::string& s, std::size_t n);

// Applies one pair to `subject` in place (see PatternPair::Apply). "Del" empties the subject.
void ApplyPattern(std::string& subject, std::string_view find, std::string_view replacement);

// The same with a choice of what "Del" does; returns true when "Del" fired.
bool ApplyPattern(std::string& subject, std::string_view find, std::string_view replacement, DelEffect del);

} // namespace orlamo::text
