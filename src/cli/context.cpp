// How text crosses the command line's boundary.
#include "cli/context.h"

#include "cli/args.h"
#include "cli/io.h"
#include "platform/cp1251.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace orlamo::cli {

// Carries text over the command line's boundary in both directions. With utf8 set, incoming bytes
// must convert strictly to Windows-1251 or are refused, and paths turn back into UTF-8 for the
// system; otherwise both pass unchanged. ReadTextFile uses both: it opens what PathOf gives and
// sends the bytes through FromBoundary.
std::string Context::FromBoundary(std::string_view s, const std::string& source) const {
    if (!utf8) return std::string(s);
    std::size_t bad = 0;
    if (std::optional<std::string> text = cp1251::FromUtf8Strict(s, &bad)) return std::move(*text);
    throw UsageError(source + " is not valid UTF-8 (byte offset " + std::to_string(bad) + ")");
}

std::string Context::PathOf(const std::string& word) const {
    return utf8 ? cp1251::ToUtf8(word) : word;
}

std::string Context::ReadTextFile(const std::string& word) {
    if (word == kStandardInput) {
        if (stdinTaken) throw UsageError("standard input is this command's input already: give the file a name");
        // Set before reading, so a second "-" is refused instead of finding the input already used
        // up.
        stdinTaken = true;
        return FromBoundary(ReadAll(STDIN_FILENO), "standard input");
    }
    const std::string path = PathOf(word);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw UsageError(CannotRead(path));
    std::string bytes;
    try {
        bytes = ReadAll(fd);
    } catch (const UsageError&) {
        // close may overwrite errno, from which CannotRead makes its message, so the value is kept
        // across it.
        const int error = errno;
        close(fd);
        errno = error;
        throw UsageError(CannotRead(path));
    }
    close(fd);
    return FromBoundary(bytes, "file '" + path + "'");
}

std::string CannotRead(const std::string& path) {
    const int error = errno;
    return "cannot read file '" + path + "': " + std::strerror(error);
}

} // namespace orlamo::cli
