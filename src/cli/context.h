// What one orlamo-cli command works with: its arguments, its input and how text crosses the boundary of the
// command line (Windows-1251 inside; UTF-8 outside with --utf8).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::cli {

struct Context {
    std::vector<std::string> words; // arguments after the command name, already Windows-1251
    std::string usage;              // "orlamo-cli NAME ARGUMENTS", shown when the arguments do not fit
    bool utf8 = false;
    std::string input;
    bool stdinTaken = false; // standard input is read (or streamed) as the command's input
    bool rawOutput = false;  // the output is not Windows-1251 text (a CP866 document): never converted
    int exitCode = 0;        // of a command that ran to its end
    bool written = false;    // the command has written its output itself (streaming)

    // Text that crossed the boundary; with --utf8 it must be well-formed UTF-8 (`source` names it in the refusal,
    // a UsageError).
    std::string FromBoundary(std::string_view s, const std::string& source) const;
    // A path as the file system spells it; --utf8 has turned the arguments into Windows-1251 text.
    std::string PathOf(const std::string& word) const;
    // A rules or pairs file named by an argument, as Windows-1251 text; "-" is standard input, unless the command
    // reads its input there (stdinTaken), which is then a UsageError.
    std::string ReadTextFile(const std::string& word);
};

// The file name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// "cannot read file 'PATH': " and the system's text for errno.
std::string CannotRead(const std::string& path);

// A command: reads what it needs of the context and returns its output, written only when it succeeded.
using Command = std::function<std::string(Context&)>;

} // namespace orlamo::cli
