// The caret pattern engine. The subject is scanned once: matching only ever looks forward from the scan position,
// and the scan goes on behind each inserted replacement, so the text still to be scanned is always an untouched
// tail of the original subject. The result is therefore built into a new buffer while scanning the original.
#include "text/pattern_engine.h"

#include <cstring>
#include <string.h> // memmem

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orlamo::text {

namespace {

constexpr std::size_t kCutBehindFirstSequence = 255;

bool IsLineBreak(unsigned char c) {
    return c == '\r' || c == '\n';
}

bool IsExpandable(char c) {
    return c == 'p' || c == 't' || (c >= '0' && c <= '9');
}

// Position of the first CR or LF at or after `from`, or s.size() when none follows.
std::size_t FindLineBreak(std::string_view s, std::size_t from) {
    const std::size_t n = s.size();
    if (from >= n) return n;
    const char* base = s.data();
    const void* lf = std::memchr(base + from, '\n', n - from);
    const std::size_t lfPos = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
    const void* cr = std::memchr(base + from, '\r', lfPos - from);
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : lfPos;
}

// Start of the line that holds the byte `atPos`, given `head`, the whole text before that byte. A LF right behind a
// CR belongs to the line the CR ends.
std::size_t LineStart(const std::string& head, unsigned char atPos) {
    std::size_t k = head.size();
    if (atPos == '\n' && k > 0 && head[k - 1] == '\r') --k;
    while (k > 0 && !IsLineBreak(static_cast<unsigned char>(head[k - 1])))
        --k;
    return k;
}

// Position behind the line end of the line that holds position `q` of `s` (the end of `s` when it has none).
std::size_t LineEndBehind(std::string_view s, std::size_t q) {
    const std::size_t n = s.size();
    std::size_t b = IsLineBreak(static_cast<unsigned char>(s[q])) ? q : FindLineBreak(s, q);
    if (b >= n) return n;
    if (s[b] == '\r' && b + 1 < n && s[b + 1] == '\n') return b + 2;
    return b + 1;
}

// Finds the literal start of a find text. It looks for the prefix byte least likely to be common in schedule text
// with memchr and compares the whole prefix around each hit; when that byte proves common it falls back to memmem.
class PrefixSearcher {
public:
    explicit PrefixSearcher(std::string_view prefix) : prefix_(prefix) {
        int best = -1;
        for (std::size_t k = 0; k < prefix.size(); ++k) {
            const int score = Rarity(static_cast<unsigned char>(prefix[k]));
            if (score > best) best = score, anchor_ = k;
        }
    }

    // Start of the first occurrence at or after `from`, or npos.
    std::size_t Find(std::string_view s, std::size_t from) {
        const std::size_t m = prefix_.size();
        const std::size_t n = s.size();
        const char* base = s.data();
        if (from > n || n - from < m) return std::string_view::npos;
        while (useAnchor_) {
            // A start in [from, n - m] puts the anchor in [from + anchor_, n - m + anchor_].
            const std::size_t lo = from + anchor_;
            const void* hit = std::memchr(base + lo, prefix_[anchor_], n - m + 1 - from);
            if (!hit) return std::string_view::npos;
            const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - base) - anchor_;
            if (std::memcmp(base + start, prefix_.data(), m) == 0) return start;
            scanned_ += start + 1 - from;
            from = start + 1;
            if (++misses_ >= 256 && misses_ * 16 > scanned_) useAnchor_ = false;
        }
        const void* hit = memmem(base + from, n - from, prefix_.data(), m);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : std::string_view::npos;
    }

private:
    static int Rarity(unsigned char c) {
        if (c <= ' ') return 0;
        if ((c >= 'a' && c <= 'z') || c >= 0xE0) return 1;
        if (c >= '0' && c <= '9') return 2;
        return 3;
    }

    std::string_view prefix_;
    std::size_t anchor_ = 0;
    bool useAnchor_ = true;
    std::size_t misses_ = 0;
    std::size_t scanned_ = 0;
};

} // namespace

void ReserveLarge(std::string& s, std::size_t n) {
    s.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (s.capacity() < 2 * kHugePage) return;
    // Only the whole huge pages inside the buffer can be advised.
    const auto begin = reinterpret_cast<std::uintptr_t>(s.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t last = (begin + s.capacity()) & ~std::uintptr_t{kHugePage - 1};
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

PatternPair::PatternPair(std::string_view find, std::string_view replacement) {
    // Find text: a caret and the character after it form one element.
    valid_ = !find.empty();
    int captures = 0;
    for (std::size_t i = 0; i < find.size() && valid_; ++i) {
        const auto c = static_cast<unsigned char>(find[i]);
        if (c != '^') {
            elements_.push_back({Kind::Literal, c, -1});
            continue;
        }
        if (i + 1 == find.size()) { // a lone caret at the end: no complete element
            valid_ = false;
            break;
        }
        Element e{Kind::Literal};
        switch (find[++i]) {
        case '*':
            e.kind = Kind::Any;
            break;
        case 'S':
            e.kind = Kind::Capital;
            break;
        case 's':
            e.kind = Kind::Small;
            break;
        case '#':
            e.kind = Kind::Digit;
            break;
        case 'p':
            e.kind = Kind::LineBreak;
            break;
        case 't':
            e.kind = Kind::Tab;
            break;
        case '~':
            e.kind = Kind::Run;
            break;
        default:
            valid_ = false;
            continue;
        }
        if (e.kind != Kind::LineBreak && e.kind != Kind::Tab) {
            ++captures;
            if (captures <= 9) e.slot = static_cast<signed char>(captures);
        }
        if (e.kind == Kind::Run) ++runCount_;
        elements_.push_back(e);
    }
    if (!valid_) {
        elements_.clear();
        return;
    }
    for (const Element& e : elements_) {
        if (e.kind != Kind::Literal) break;
        prefix_ += static_cast<char>(e.byte);
    }

    // Replacement: the written text behind the first expanded sequence keeps at most 255 characters.
    written_.assign(replacement);
    bool cut = false;
    for (std::size_t j = 0; j < written_.size();) {
        if (written_[j] == '^' && j + 1 < written_.size() && IsExpandable(written_[j + 1])) {
            if (!cut) {
                cut = true;
                if (written_.size() > j + 2 + kCutBehindFirstSequence) written_.resize(j + 2 + kCutBehindFirstSequence);
            }
            const char x = written_[j + 1];
            if (x == 'p')
                tokens_.push_back({Kind::Lf, 0, 1});
            else if (x == 't')
                tokens_.push_back({Kind::TabOut, 0, 1});
            else
                tokens_.push_back({Kind::Slot, static_cast<std::size_t>(x - '0'), 0});
            j += 2;
            continue;
        }
        // Plain text up to the next caret that starts an expandable sequence.
        std::size_t k = j + 1;
        while (k < written_.size() && !(written_[k] == '^' && k + 1 < written_.size() && IsExpandable(written_[k + 1])))
            ++k;
        if (!tokens_.empty() && tokens_.back().kind == Kind::Text)
            tokens_.back().length += k - j;
        else
            tokens_.push_back({Kind::Text, j, k - j});
        j = k;
    }
}

// Whether the byte `c` is one that the single-byte element `e` matches.
bool PatternPair::Fits(const Element& e, unsigned char c) {
    switch (e.kind) {
    case Kind::Literal:
        return c == e.byte;
    case Kind::Any:
        return c > 32;
    case Kind::Capital:
        return c >= 0xC0 && c <= 0xDF;
    case Kind::Small:
        return c >= 0xE0;
    case Kind::Digit:
        return c >= '0' && c <= '9';
    case Kind::LineBreak:
        return IsLineBreak(c);
    case Kind::Tab:
        return c == '\t';
    default:
        return false;
    }
}

bool PatternPair::MatchesWithinLines() const {
    for (const Element& e : elements_) {
        if (e.kind == Kind::LineBreak || (e.kind == Kind::Literal && IsLineBreak(e.byte))) return false;
    }
    return true;
}

// Walks the replacement's tokens keeping the set of prefixes of "Del" that some choice of slot contents can have
// written so far. A slot is empty (slot 0, or one no element fills), one byte of its element's class, or a run:
// any bytes but CR and LF, which "Del" holds none of.
bool PatternPair::MayExpandToDel() const {
    if (!valid_) return false;
    constexpr std::string_view kDel = "Del";
    std::array<const Element*, 10> filler{};
    for (const Element& e : elements_)
        if (e.slot > 0) filler[static_cast<std::size_t>(e.slot)] = &e;
    std::array<bool, kDel.size() + 1> reached{true}; // reached[k]: the expansion so far can be kDel's first k bytes
    for (const Token& t : tokens_) {
        std::array<bool, kDel.size() + 1> next{};
        for (std::size_t k = 0; k <= kDel.size(); ++k) {
            if (!reached[k]) continue;
            switch (t.kind) {
            case Kind::Text:
                if (kDel.substr(k).starts_with(std::string_view(written_).substr(t.offset, t.length)))
                    next[k + t.length] = true;
                break;
            case Kind::Slot: {
                const Element* e = filler[t.offset];
                if (!e) {
                    next[k] = true;
                } else if (e->kind == Kind::Run) {
                    for (std::size_t j = k; j <= kDel.size(); ++j)
                        next[j] = true;
                } else if (k < kDel.size() && Fits(*e, static_cast<unsigned char>(kDel[k]))) {
                    next[k + 1] = true;
                }
                break;
            }
            default: // a LF or a TAB, neither of which "Del" holds
                break;
            }
        }
        reached = next;
    }
    return reached[kDel.size()];
}

bool PatternPair::MatchAt(std::string_view s, std::size_t p, std::size_t& end, Slots& slots,
                          std::vector<EolCache>& caches) const {
    const std::size_t n = s.size();
    // The literal start is already known to stand at p.
    std::size_t pos = p + prefix_.size();
    std::size_t run = 0;
    for (std::size_t k = prefix_.size(); k < elements_.size(); ++k) {
        const Element& e = elements_[k];
        if (e.kind == Kind::Run) {
            // Each run element has its own cache: its start positions never decrease during one scan.
            EolCache& cache = caches[run++];
            if (cache.from == std::string_view::npos || pos < cache.from || pos > cache.eol) {
                cache.from = pos;
                cache.eol = FindLineBreak(s, pos);
            }
            if (e.slot > 0) slots[static_cast<std::size_t>(e.slot)] = s.substr(pos, cache.eol - pos);
            pos = cache.eol;
            continue;
        }
        if (pos >= n || !Fits(e, static_cast<unsigned char>(s[pos]))) return false;
        if (e.slot > 0) slots[static_cast<std::size_t>(e.slot)] = s.substr(pos, 1);
        ++pos;
    }
    end = pos;
    return true;
}

std::size_t PatternPair::ExpandedLength(const Slots& slots) const {
    std::size_t len = 0;
    for (const Token& t : tokens_)
        len += t.kind == Kind::Slot ? slots[t.offset].size() : t.length;
    return len;
}

void PatternPair::AppendExpansion(std::string& out, const Slots& slots) const {
    for (const Token& t : tokens_) {
        switch (t.kind) {
        case Kind::Text:
            out.append(written_, t.offset, t.length);
            break;
        case Kind::Lf:
            out += '\n';
            break;
        case Kind::TabOut:
            out += '\t';
            break;
        case Kind::Slot:
            out.append(slots[t.offset]);
            break;
        default:
            break;
        }
    }
}

bool PatternPair::Scan(std::string_view s, std::string& out, DelEffect del, bool& deleted) const {
    const std::size_t n = s.size();
    std::vector<EolCache> caches(runCount_);
    bool built = false;     // `out` holds the result up to `copied`
    std::size_t copied = 0; // s[copied, i) is still to be copied to `out`
    deleted = false;
    Slots slots{}; // every successful match fills all the slots its find text fills
    PrefixSearcher searcher(prefix_);
    std::size_t i = 0;
    while (i < n) {
        if (!prefix_.empty()) {
            i = searcher.Find(s, i);
            if (i == std::string_view::npos) break;
        }
        std::size_t end = 0;
        if (!MatchAt(s, i, end, slots, caches) || end == i) { // a match of zero length is ignored
            ++i;
            continue;
        }
        const std::size_t len = ExpandedLength(slots);
        if (len == 2 || len == 3) {
            std::string word;
            AppendExpansion(word, slots);
            if (word == "No") {
                ++i;
                continue;
            }
            if (word == "Del") {
                deleted = true;
                if (del == DelEffect::EmptySubject) return false;
                if (!built) {
                    out.clear();
                    ReserveLarge(out, n);
                }
                out.append(s, copied, i - copied);
                out.resize(LineStart(out, static_cast<unsigned char>(s[i])));
                built = true;
                copied = i = LineEndBehind(s, end - 1);
                continue;
            }
        }
        if (!built) {
            out.clear();
            ReserveLarge(out, n + n / 8 + len);
        }
        out.append(s, copied, i - copied);
        AppendExpansion(out, slots);
        built = true;
        copied = i = end;
    }
    if (built) out.append(s, copied, n - copied);
    return built;
}

bool PatternPair::Apply(std::string& subject, DelEffect del) const {
    if (!valid_) return false;
    std::string out;
    bool deleted = false;
    if (Scan(subject, out, del, deleted))
        subject.swap(out);
    else if (deleted)
        subject.clear();
    return deleted;
}

std::string_view PatternPair::Rewrite(std::string_view subject, std::string& out, bool& deleted) const {
    deleted = false;
    if (!valid_) return subject;
    if (Scan(subject, out, DelEffect::EmptySubject, deleted)) return out;
    return deleted ? std::string_view() : subject;
}

void ApplyPattern(std::string& subject, std::string_view find, std::string_view replacement) {
    PatternPair(find, replacement).Apply(subject, DelEffect::EmptySubject);
}

bool ApplyPattern(std::string& subject, std::string_view find, std::string_view replacement, DelEffect del) {
    return PatternPair(find, replacement).Apply(subject, del);
}

} // namespace orlamo::text
