// Shared test fixtures: a private temporary folder per test, and paths of the built programs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace orlamo::testing {

// A fresh folder under the system temp folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A folder that fills: a file system of its own (a tmpfs of `bytes`) mounted on a fresh folder for the life of the
// object, unmounted before the folder goes. Mounting needs the right to mount (root, as the tests run here); where it
// is missing Mounted() is false and Why() says why, and a test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes = 64 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

// Sets an environment variable for the life of the object, restoring the former value (or its absence) afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// Points the per-user settings and the protection key at a private folder for the life of the object
// (XDG_CONFIG_HOME), restoring the former value afterwards.
class IsolatedUserConfig {
public:
    IsolatedUserConfig() : variable_("XDG_CONFIG_HOME", dir_.path().string()) {}
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedVariable variable_;
};

// Programs started while the object lives use an engine lock folder of their own (FIREBIRD_LOCK). A program
// killed in the middle of its work can leave the engine's lock table of its folder held; processes sharing that
// folder would then wait on it for ever. This process keeps the lock folder it loaded the engine with.
class PrivateEngineLock {
public:
    PrivateEngineLock() : variable_("FIREBIRD_LOCK", dir_.path().string()) {}

private:
    TempDir dir_;
    ScopedVariable variable_;
};

// Folder of the built executables (Orlamo.exe, orlamo-cli, orlamo-service, orlamo-sign).
std::filesystem::path BinDir();
std::filesystem::path SourceDir();
std::filesystem::path TestDataDir();
// The throw-away private key that signs test files (empty when the build trusts a release key).
std::filesystem::path TestPrivateKey();
// A version newer than this program's own, as a test update is signed to be accepted.
std::string NewerVersion();

// Full path of an executable found on PATH; empty when there is none (tests of real peers skip then).
std::filesystem::path FindOnPath(const std::string& name);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

// "<size> bytes, SHA-256 <hex>": how tests compare executables and other large files, so that a failed comparison
// prints two short lines instead of the files. FileFingerprint of a missing file is "missing".
std::string Fingerprint(const std::string& bytes);
std::string FileFingerprint(const std::filesystem::path& p);

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program with the given arguments, feeding `input` on stdin, and collects both output streams.
RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::string& input = {});
// RunProgram with the program's standard output sent to `output` (a file, or "/dev/full", which takes no byte);
// `out` of the result stays empty.
RunResult RunProgramWritingTo(const std::filesystem::path& output, const std::filesystem::path& program,
                              const std::vector<std::string>& args, const std::string& input = {});

} // namespace orlamo::testing
