// Installing a downloaded new version: the run started as "new.exe" waits for the old program to end,
// checks the file's signature, replaces "Orlamo.exe" by renaming itself and starts the installed name.
// "Orlamo.exe" exists at every moment: the old program is first linked as "Orlamo.exe.old", then the rename replaces
// the installed name in one step. The old program's link stays until the installed program starts (it is the way
// back when the new one cannot run) and goes when a rename fails (the installed name is still the old program).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace orlamo::app {

inline constexpr const char* kExeFileName = "Orlamo.exe";
inline constexpr const char* kReplacedExeFileName = "Orlamo.exe.old";

// What the swap needs of the system; the program passes the real operations, tests their own.
struct SwapOps {
    // The caller's own running processes of the file `exePath` whose name contains `name` (platform::CountCopies).
    std::function<int(const std::string& name, const std::string& exePath)> countCopies;
    std::function<std::int64_t()> tickMs;
    std::function<void(int ms)> sleepMs;
    std::function<void()> pumpMessages;
    std::function<bool(const std::string& path)> isAuthentic;
    std::function<bool(const std::string& path)> removeFile;
    // A second name `to` for the file `from` (a hard link); false when `from` is missing or `to` exists.
    std::function<bool(const std::string& from, const std::string& to)> linkFile;
    // Gives the file `from` the name `to`, replacing a file `to` in one step.
    std::function<bool(const std::string& from, const std::string& to)> renameFile;
    std::function<bool(const std::string& path, const std::string& workingDir)> startDetached;
    std::function<void(const QString& text, const QString& caption)> tell;
};

enum class SwapOutcome { OldStillRunning, NotAuthentic, Installed, RenameFailed };

// Runs the whole swap for the program folder `exeDir` (with its trailing separator).
SwapOutcome RunUpdateSwap(const std::string& exeDir, const SwapOps& ops);

// At the start of the installed program: the old program kept by the last swap is no longer needed.
void RemoveReplacedProgram(const std::string& exeDir, const SwapOps& ops);

// The operations of the real system.
SwapOps SystemSwapOps();

} // namespace orlamo::app
