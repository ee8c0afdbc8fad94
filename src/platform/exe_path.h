// Where the running executable lives, and file names turned into the program's Windows-1251 text.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::platform {

// The file a downloaded new version is written to in ExeDir(); a run started under this name installs it.
inline constexpr const char* kUpdateFileName = "new.exe";

// Full path of the running executable as the file system spells it (resolved through /proc/self/exe; a
// " (deleted)" mark is dropped). Empty when it cannot be read.
std::string ExePath();
// Folder of the running executable with its trailing '/'; every file of the program is ExeDir() + a plain name.
std::string ExeDir();
// File name alone of the running executable as Windows-1251 text (see FileNameText): the name the process
// list knows this process by, so that CountProcesses(ExeFileName()) counts the caller.
std::string ExeFileName();

// A file name from the file system as Windows-1251 text: names that are valid UTF-8 are converted, any other
// byte sequence is taken as it stands (it is most likely Windows-1251 already).
std::string FileNameText(std::string_view fsName);
// Part of a path after its last '/'.
std::string_view BaseName(std::string_view path);

} // namespace orlamo::platform
