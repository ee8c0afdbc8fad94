// Command dispatch of orlamo-cli: arguments in, exit code out; stdin/stdout carry Windows-1251 bytes.
#pragma once

#include "cli/command_table.h"

#include <string_view>

namespace orlamo::cli {

// The functions of the commands the command table leaves without one (cli/full_commands.h).
using FullCommands = CommandFunction (*)(std::string_view name);

// Runs one command line; returns the process exit code (0 done, 1 failed run, 2 bad input). A command that the table
// leaves without a function runs with the one `full` gives (orlamo-cli-full); without `full` (orlamo-cli) the whole
// command line is handed to orlamo-cli-full, before anything is read.
int Run(int argc, char** argv, FullCommands full = nullptr);

} // namespace orlamo::cli
