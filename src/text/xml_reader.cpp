// The XML reader: one forward pass over the bytes with a line counter, building the element tree on an explicit
// stack of open elements.
#include "text/xml_reader.h"

#include <cstdint>

namespace orlamo::text {

namespace {

// Reads XML bytes into a tree of elements, with a Reader used for one pass. Started elements wait
// on a stack; when one ends it is moved into its parent or becomes the root, so text and children
// go to the top of the stack. The Reader's methods share a position and a line counter, and
// whatever moves the position past an LF must count it. Malformed input throws XmlError with the
// current line, so no partial tree is returned.
constexpr std::size_t kMaxDepth = 256;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up count as name bytes without being decoded, so multi-byte UTF-8 names pass
// whole.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point the caller has already checked. For example 0x20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds a view, so the bytes must outlive it. The position is never reset, so one Reader serves
// one Read.
class Reader {
public:
    explicit Reader(std::string_view bytes) : s_(bytes) {}

    XmlDocument Read() {
        XmlDocument doc;
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        // The blank tells the declaration from an instruction such as "<?xml-stylesheet", which
        // the main loop skips.
        if (Starts("<?xml") && pos_ + 5 < s_.size() && IsSpace(s_[pos_ + 5])) {
            const std::size_t end = s_.find("?>", pos_);
            if (end == std::string_view::npos) Fail("the XML declaration is not closed");
            Advance(end + 2 - pos_);
            // The name is only recorded: the bytes are not converted, and character references are
            // written as UTF-8 whatever it says.
            doc.encoding = DeclaredEncoding(s_);
        }
        bool haveRoot = false;
        std::vector<XmlElement> open; // the elements started and not yet ended
        while (pos_ < s_.size()) {
            if (s_[pos_] != '<') {
                const std::size_t next = s_.find('<', pos_);
                const std::size_t end = next == std::string_view::npos ? s_.size() : next;
                // Outside the root only blanks may stand; a reference fails as well, since '&' is
                // no blank.
                if (open.empty()) {
                    for (std::size_t i = pos_; i < end; ++i)
                        if (!IsSpace(s_[i])) Fail("text outside the root element");
                    Advance(end - pos_);
                } else {
                    // Appended, because a child or comment splits the text: "a<b/>c" leaves "ac"
                    // in the parent, without the place of the child.
                    open.back().text += Decode(end);
                }
                continue;
            }
            // The longer openings are tested first. Whatever else begins with '<' is taken for a
            // start tag, so "<!ELEMENT" here fails in Name.
            if (Starts("<!--")) {
                Skip("-->", "a comment is not closed");
            } else if (Starts("<?")) {
                Skip("?>", "a processing instruction is not closed");
            } else if (Starts("<![CDATA[")) {
                if (open.empty()) Fail("character data outside the root element");
                const std::size_t end = s_.find("]]>", pos_);
                if (end == std::string_view::npos) Fail("a CDATA section is not closed");
                // Copied as it stands, without resolving references. The 9 is the length of
                // "<![CDATA[": for "<![CDATA[a&b]]>" at 0, `end` is 12 and three bytes are taken.
                open.back().text += std::string(s_.substr(pos_ + 9, end - pos_ - 9));
                Advance(end + 3 - pos_);
            } else if (Starts("<!DOCTYPE")) {
                if (haveRoot || !open.empty()) Fail("a DOCTYPE after the root element has begun");
                SkipDoctype();
            } else if (Starts("</")) {
                Advance(2);
                const std::string name = Name();
                SkipSpace();
                Expect('>');
                if (open.empty() || open.back().name != name) Fail("the end tag </" + name + "> matches no start tag");
                // Moved out before the pop, after which back() is the parent.
                XmlElement done = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    doc.root = std::move(done);
                } else {
                    open.back().children.push_back(std::move(done));
                }
            } else {
                if (haveRoot && open.empty()) Fail("a second root element");
                XmlElement e;
                // Taken before the tag is read, so it is the line of the '<' even when the
                // attributes run over several lines.
                e.line = line_;
                Advance(1);
                e.name = Name();
                bool empty = false;
                for (;;) {
                    const bool spaced = SkipSpace();
                    if (pos_ >= s_.size()) Fail("a start tag is not closed");
                    if (s_[pos_] == '>') {
                        Advance(1);
                        break;
                    }
                    if (Starts("/>")) {
                        Advance(2);
                        empty = true;
                        break;
                    }
                    // Checked after both tag ends, which need no blank before them; a="1"b="2" is
                    // refused.
                    if (!spaced) Fail("attributes must be separated by blanks");
                    std::string attr = Name();
                    SkipSpace();
                    Expect('=');
                    SkipSpace();
                    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
                        Fail("an attribute value is not quoted");
                    const char quote = s_[pos_];
                    Advance(1);
                    const std::size_t end = s_.find(quote, pos_);
                    if (end == std::string_view::npos) Fail("an attribute value is not closed");
                    // Looks at the raw value, before decoding, so "&lt;" stays allowed.
                    if (s_.substr(pos_, end - pos_).find('<') != std::string_view::npos)
                        Fail("'<' in an attribute value");
                    for (const auto& [n, v] : e.attributes)
                        if (n == attr) Fail("the attribute " + attr + " is given twice");
                    // Decode stops on the closing quote, and the Advance after it steps over that
                    // quote.
                    std::string value = Decode(end);
                    Advance(1);
                    e.attributes.emplace_back(std::move(attr), std::move(value));
                }
                // Set at the start tag, so an empty root such as "<a/>" counts and a second root
                // or late DOCTYPE is caught.
                haveRoot = true;
                if (empty) {
                    if (open.empty()) {
                        doc.root = std::move(e);
                    } else {
                        open.back().children.push_back(std::move(e));
                    }
                } else {
                    // At most kMaxDepth elements are open at once; one closed by "/>" is never
                    // pushed and does not count. The limit also bounds the recursion when the tree
                    // is destroyed.
                    if (open.size() >= kMaxDepth) Fail("elements nested too deep");
                    open.push_back(std::move(e));
                }
            }
        }
        if (!open.empty()) Fail("the element <" + open.back().name + "> is not closed");
        if (!haveRoot) Fail("no root element");
        return doc;
    }

private:
    // Reports the line of the current position. Searches for a terminator fail before moving, so
    // an unclosed comment is reported where it begins.
    [[noreturn]] void Fail(const std::string& what) const { throw XmlError(line_, what); }

    // substr throws when its start lies past the end, so the position must never exceed the size.
    bool Starts(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    // Stops at the end of the input and counts each LF it passes.
    void Advance(std::size_t n) {
        for (std::size_t i = 0; i < n && pos_ < s_.size(); ++i, ++pos_)
            if (s_[pos_] == '\n') ++line_;
    }

    bool SkipSpace() {
        const std::size_t from = pos_;
        while (pos_ < s_.size() && IsSpace(s_[pos_]))
            Advance(1);
        return pos_ > from;
    }

    void Skip(std::string_view terminator, const char* unclosed) {
        const std::size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos) Fail(unclosed);
        Advance(end + terminator.size() - pos_);
    }

    // The DOCTYPE with an internal subset in brackets, whose declarations may hold quoted '>' and '['.
    void SkipDoctype() {
        // Only a '>' outside quotes and brackets ends the DOCTYPE. In <!DOCTYPE a [<!ENTITY b
        // ">">]> the first '>' is quoted, the second stands at depth 1, and the third returns.
        // Declared entities are not kept, so a later "&b;" fails in Decode.
        int depth = 0;
        char quote = 0;
        while (pos_ < s_.size()) {
            // Comments go first, or an apostrophe inside one would open a quote.
            if (!quote && Starts("<!--")) {
                Skip("-->", "a comment is not closed");
                continue;
            }
            const char c = s_[pos_];
            Advance(1);
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                return;
            }
        }
        Fail("the DOCTYPE is not closed");
    }

    void Expect(char c) {
        if (pos_ >= s_.size() || s_[pos_] != c) Fail(std::string("'") + c + "' expected");
        Advance(1);
    }

    std::string Name() {
        if (pos_ >= s_.size() || !IsNameStart(static_cast<unsigned char>(s_[pos_]))) Fail("a name expected");
        const std::size_t from = pos_;
        // Moves the position directly, since no name byte is an LF.
        while (pos_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        return std::string(s_.substr(from, pos_ - from));
    }

    // Character data from here to `end` with its references resolved; the position moves to `end`.
    std::string Decode(std::size_t end) {
        std::string out;
        // Enough room, as no reference is shorter than the bytes it stands for.
        out.reserve(end - pos_);
        while (pos_ < end) {
            const char c = s_[pos_];
            if (c != '&') {
                if (c == '\n') ++line_;
                out += c;
                ++pos_;
                continue;
            }
            const std::size_t semi = s_.find(';', pos_);
            // The search may find a ';' beyond this stretch, as in a later attribute, and that one
            // must not count.
            if (semi == std::string_view::npos || semi > end) Fail("'&' that begins no reference");
            const std::string_view ref = s_.substr(pos_ + 1, semi - pos_ - 1);
            if (ref == "amp") {
                out += '&';
            } else if (ref == "lt") {
                out += '<';
            } else if (ref == "gt") {
                out += '>';
            } else if (ref == "quot") {
                out += '"';
            } else if (ref == "apos") {
                out += '\'';
            } else if (ref.size() >= 2 && ref[0] == '#') {
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                // Eight digits at most keep `cp` within 32 bits, in hex up to FFFFFFFF. Leading
                // zeros count towards the eight.
                if (digits.empty() || digits.size() > 8) Fail("a bad character reference");
                std::uint32_t cp = 0;
                for (const char d : digits) {
                    // Stays -1 for a byte that is no digit in the chosen base, so "&#1F;" fails
                    // while "&#x1F;" gets as far as the range check.
                    int v = -1;
                    if (d >= '0' && d <= '9') v = d - '0';
                    if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                    if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                    if (v < 0) Fail("a bad character reference");
                    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                }
                // Leaves out zero, most control characters, the surrogates and 0xFFFE and 0xFFFF,
                // so AppendUtf8 gets only encodable values.
                const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                     (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
                if (!allowed) Fail("a character reference to a character XML does not allow");
                AppendUtf8(out, cp);
            } else {
                Fail("the entity &" + std::string(ref) + "; is not known");
            }
            // No LF can be skipped uncounted here, because a reference containing one has already
            // failed.
            pos_ = semi + 1;
        }
        return out;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

// The pointer leads into this element and lasts only while its attributes stay unchanged. Null
// means absent, which differs from an empty value.
const std::string* XmlElement::Attribute(std::string_view attributeName) const {
    for (const auto& [n, v] : attributes)
        if (n == attributeName) return &v;
    return nullptr;
}

// Works on the raw bytes without a Reader and reports nothing: a missing or malformed encoding
// gives an empty string.
std::string DeclaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.substr(0, 5) != "<?xml") return {};
    // Limits the search to the declaration, so the word "encoding" in the content is not found.
    // Without "?>" the rest of the input is searched.
    const std::string_view decl = bytes.substr(0, bytes.find("?>"));
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    // Steps over the eight letters of "encoding"; the loop then passes blanks and '=' up to the
    // quote.
    std::size_t p = at + 8;
    while (p < decl.size() && (IsSpace(decl[p]) || decl[p] == '='))
        ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
    // The value ends at the same kind of quote that opened it, so encoding='UTF-8' gives UTF-8.
    const std::size_t end = decl.find(decl[p], p + 1);
    if (end == std::string_view::npos) return {};
    return std::string(decl.substr(p + 1, end - p - 1));
}

XmlDocument ReadXml(std::string_view bytes) {
    return Reader(bytes).Read();
}

} // namespace orlamo::text
