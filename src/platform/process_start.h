// Starting a program detached from ours, as the shell's "open" of an executable file does.
#pragma once

#include <string>
#include <vector>

namespace orlamo::platform {

// Runs the executable `path` with `args` (argv[0] is `path`) in its own session, with `workingDir` as its
// current folder (ours when empty). The started process is not our child (it never becomes our zombie), gets
// /dev/null as standard input, output and error, and inherits no other descriptor of ours.
// True when the program was started; false when the folder or the file could not be used (nothing runs then).
bool StartDetached(const std::string& path, const std::vector<std::string>& args = {},
                   const std::string& workingDir = {});

} // namespace orlamo::platform
