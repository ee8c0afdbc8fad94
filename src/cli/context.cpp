// How text crosses the command line's boundary.
#include "cli/context.h"

#include "cli/args.h"
#include "platform/cp1251.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace orlamo::cli {

// Without --utf8 the bytes pass through unchecked. With it, one malformed sequence refuses the
// whole text, and the message carries the byte offset where conversion stopped.
std::string Context::FromBoundary(std::string_view s, const std::string& source) const {
    if (!utf8) return std::string(s);
    std::size_t bad = 0;
    if (std::optional<std::string> text = cp1251::FromUtf8Strict(s, &bad)) return std::move(*text);
    throw UsageError(source + " is not valid UTF-8 (byte offset " + std::to_string(bad) + ")");
}

// Undoes for a path what FromBoundary did to the argument: under --utf8 the file system must get
// UTF-8 bytes again, or a non-ASCII name would not be found.
std::string Context::PathOf(const std::string& word) const {
    return utf8 ? cp1251::ToUtf8(word) : word;
}

std::string Context::ReadTextFile(const std::string& word) const {
    const std::string path = PathOf(word);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read file '" + path + "'");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw UsageError("cannot read file '" + path + "'");
    return FromBoundary(bytes, "file '" + path + "'");
}

} // namespace orlamo::cli
