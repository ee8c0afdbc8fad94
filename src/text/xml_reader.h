// A small XML reader for files from other systems: the document's elements as a tree, each with its attributes,
// its text and the line it starts on. Well-formedness is checked (one root, matching end tags, quoted attributes,
// known entities); the DOCTYPE is skipped, nothing is validated against it. The bytes are taken as UTF-8 (a caller
// with a document in another encoding converts it first, see DeclaredEncoding); the five predefined entities and
// character references are resolved into UTF-8, and the bytes of names, values and text are passed on unchecked.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlamo::text {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order
    std::string text;                                            // the character data directly inside, concatenated
    std::vector<XmlElement> children;
    int line = 1; // where its start tag begins

    // The value of an attribute; nullptr when the element has none of that name.
    const std::string* Attribute(std::string_view attributeName) const;
};

// A document that is not well-formed; `line` is where the reader stopped (1-based).
class XmlError : public std::runtime_error {
public:
    XmlError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

struct XmlDocument {
    std::string encoding; // of the declaration, as written; empty when it names none
    XmlElement root;
};

// The encoding named by the XML declaration at the start of `bytes`, as written; empty when there is none.
std::string DeclaredEncoding(std::string_view bytes);

// Reads a whole document. A UTF-8 byte order mark is skipped. Raises XmlError. Nesting deeper than 256 levels is
// refused, so a hostile file cannot exhaust the stack.
XmlDocument ReadXml(std::string_view bytes);

} // namespace orlamo::text
