// orlamo-cli and orlamo-cli-full. orlamo-cli runs the text commands in a process of the C++ library alone and hands
// every other command line whole to orlamo-cli-full, which links the store, the network and the toolkit. The full
// program lies in a private folder whose place relative to orlamo-cli the build fixes, the same in the build folder
// as where installed; the folder of orlamo-cli stays the program's folder, beside which its files lie.
#pragma once

#include <string>

namespace orlamo::cli {

// Replaces this process by orlamo-cli-full on the same arguments, environment and streams. Returns only when it
// cannot be started, having said so on stderr for the command `name`; the exit code is then 1.
int HandToFullProgram(char** argv, const std::string& name);

// The folder of orlamo-cli (trailing '/'), seen from orlamo-cli-full: the folder of the program the user ran.
std::string CliDir();

} // namespace orlamo::cli
