// The running processes by executable file name, read from /proc; and the copies of one program that the same
// user runs from one installation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::platform {

inline constexpr const char* kProcRoot = "/proc";

// Executable file name (no folder, Windows-1251 text) of every process listed under procRoot, in listing order;
// nullopt when the listing cannot be taken. A process is named as it was started: a file renamed or deleted
// while it runs keeps the name it had at the start. Processes without an executable (kernel threads, zombies)
// are left out.
std::optional<std::vector<std::string>> ProcessFileNames(const std::string& procRoot = kProcRoot);

// Executable file name of one process directory (such as "/proc/self") by the rules above, as file-system bytes;
// nullopt for a process without an executable.
std::optional<std::string> ProcessFileName(const std::string& processDir);

// Number of processes whose executable file name, lower-cased by the Windows-1251 rules, contains `name`
// lower-cased the same way. The caller counts itself when its name matches. 0 when no listing can be taken.
int CountProcesses(std::string_view name, const std::string& procRoot = kProcRoot);

// Number of the caller's own running copies of the executable file `exePath`: processes of the caller's effective
// user whose executable is that file (its path resolved; a running file deleted since still counts as it) and
// whose name by the rules above contains `name` as CountProcesses matches it. Other users' processes and copies
// in other folders never count. A run started as "new.exe" keeps that name after renaming its file to
// "Orlamo.exe", so it is no copy of the "orlamo.exe" it installed. 0 when no listing can be taken.
int CountCopies(std::string_view name, const std::string& exePath, const std::string& procRoot = kProcRoot);

} // namespace orlamo::platform
