// The commands of orlamo-cli in one table: the dispatch, the overview (--help), each command's own help
// (COMMAND --help) and the usage line a command's refusal shows are all made from it, so no command can lack any.
#pragma once

#include "cli/context.h"

#include <span>
#include <string>
#include <string_view>

namespace orlamo::cli {

// What a command does: reads what it needs of the context and returns its output.
using CommandFunction = std::string (*)(Context&);

struct CommandInfo {
    std::string_view name;
    // Null for the commands only orlamo-cli-full runs: those that open the store, talk to the server or may write a
    // PDF (cli/full_commands.h).
    CommandFunction run;
    bool readsStdin;            // standard input is read whole before the command runs
    std::string_view arguments; // what follows the name on the usage line; no two spaces in a row
    std::string_view summary;   // lines of at most 77 columns, joined by '\n'
};

// Every command, in the order the overview lists them.
std::span<const CommandInfo> CommandTable();
// The command of that name; nullptr when there is none.
const CommandInfo* FindCommand(std::string_view name);

// "orlamo-cli NAME ARGUMENTS": the usage line of one command.
std::string UsageLine(const CommandInfo& command);
// The text of "orlamo-cli --help".
std::string Overview();
// The text of "orlamo-cli --version": the program's name and version.
std::string VersionText();
// The text of "orlamo-cli COMMAND --help".
std::string CommandHelp(const CommandInfo& command);

} // namespace orlamo::cli
