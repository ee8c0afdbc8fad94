// The commands orlamo-cli leaves to orlamo-cli-full: those that open the store, talk to the server or may write a
// PDF, whose libraries orlamo-cli itself never loads.
#pragma once

#include "cli/command_table.h"
#include "platform/program_folders.h"

#include <string_view>

namespace orlamo::cli {

// The function of the command of that name, which the command table leaves without one; nullptr for any other name.
// A failure of the store or of a file that was not written comes out of it told as a desk's window tells it.
CommandFunction FullCommand(std::string_view name);

// The folders of orlamo-cli, the program the user ran, where the commands find Orlamo.ini and the store.
platform::ProgramFolders CliFolders();

} // namespace orlamo::cli
