// The private engine root that lets several processes share a local store: the installed root's files linked, the
// character sets' module copied, the configuration's server mode overridden; and nothing of the installed root
// ever written, even through a link an older layout left in the private root.
#include "store/engine_environment.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

using namespace orlamo::store;
namespace fs = std::filesystem;
using orlamo::testing::ReadFile;

namespace {

// Every file below `folder` with its bytes (links shown as their targets), to compare a folder before and after.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink())
            out[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            out[entry.path().string()] = ReadFile(entry.path());
    }
    return out;
}

} // namespace

TEST(EngineRoot, ASharedRootOverridesTheServerModeAndNeverWritesIntoTheInstalledRoot) {
    const char* installedText = std::getenv("FIREBIRD");
    const std::string former = installedText ? installedText : "";
    const fs::path installed = ORLAMO_TEST_FIREBIRD_ROOT;
    if (!fs::exists(installed / "intl")) GTEST_SKIP() << "no installed engine root";
    const auto before = Contents(installed / "intl");

    orlamo::testing::TempDir lock;
    // An older layout linked the whole character-set folder.
    fs::create_directories(lock / "engine-superclassic");
    fs::create_directory_symlink(installed / "intl", lock / "engine-superclassic" / "intl");
    unsetenv("FIREBIRD");
    const std::string root = PrepareSharedEngineRoot(lock.path().string());
    const char* set = std::getenv("FIREBIRD");
    const std::string chosen = set ? set : "";
    if (former.empty())
        unsetenv("FIREBIRD");
    else
        setenv("FIREBIRD", former.c_str(), 1);

    ASSERT_EQ(root, (lock / "engine-superclassic").string());
    EXPECT_EQ(chosen, root);
    EXPECT_EQ(Contents(installed / "intl"), before) << "the installed root was written";
    EXPECT_FALSE(fs::is_symlink(lock / "engine-superclassic" / "intl"));
    for (const auto& entry : fs::directory_iterator(installed / "intl")) {
        const fs::path own = fs::path(root) / "intl" / entry.path().filename();
        if (entry.path().extension() == ".so") {
            EXPECT_FALSE(fs::is_symlink(own)) << own;
            EXPECT_EQ(ReadFile(own), ReadFile(entry.path())) << own;
        } else {
            EXPECT_EQ(fs::read_symlink(own), entry.path()) << own;
        }
    }
    EXPECT_EQ(fs::read_symlink(fs::path(root) / "plugins"), installed / "plugins");
    const std::string conf = ReadFile(fs::path(root) / "firebird.conf");
    EXPECT_EQ(conf.rfind(ReadFile(installed / "firebird.conf"), 0), 0u) << "the installed configuration first";
    EXPECT_NE(conf.find("\nServerMode = SuperClassic\n"), std::string::npos);

    // A root made already is taken as it is, one inherited from another lock folder (another user's process) is
    // made again in this one's; and a FIREBIRD set by someone else is left alone.
    unsetenv("FIREBIRD");
    EXPECT_EQ(PrepareSharedEngineRoot(lock.path().string()), root);
    setenv("FIREBIRD", "/root/other-lock/engine-superclassic", 1);
    EXPECT_EQ(PrepareSharedEngineRoot(lock.path().string()), root);
    EXPECT_EQ(std::getenv("FIREBIRD"), root);
    setenv("FIREBIRD", "/elsewhere", 1);
    EXPECT_EQ(PrepareSharedEngineRoot(lock.path().string()), "/elsewhere");
    LeaveSharedEngineRoot(lock.path().string());
    EXPECT_STREQ(std::getenv("FIREBIRD"), "/elsewhere");
    setenv("FIREBIRD", root.c_str(), 1);
    LeaveSharedEngineRoot(lock.path().string());
    EXPECT_EQ(std::getenv("FIREBIRD"), nullptr) << "one process alone uses the installed configuration";
    if (!former.empty()) setenv("FIREBIRD", former.c_str(), 1);
}

// Every process of the user gets one lock folder, in a desktop session or not (a night job from cron has no
// XDG_RUNTIME_DIR): processes that share a store and not its locks would each take the store for their own.
TEST(EngineRoot, TheLockFolderIsTheSameWithAndWithoutASession) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> lock = saved("FIREBIRD_LOCK"), runtime = saved("XDG_RUNTIME_DIR");
    orlamo::testing::TempDir session;
    unsetenv("FIREBIRD_LOCK");
    setenv("XDG_RUNTIME_DIR", session.path().c_str(), 1);
    const std::string inSession = PrepareEngineLockFolder();
    unsetenv("FIREBIRD_LOCK");
    unsetenv("XDG_RUNTIME_DIR");
    const std::string withoutSession = PrepareEngineLockFolder();
    for (const auto& [name, value] : {std::pair{"FIREBIRD_LOCK", lock}, std::pair{"XDG_RUNTIME_DIR", runtime}}) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    EXPECT_EQ(inSession, withoutSession);
    EXPECT_EQ(inSession, "/tmp/orlamo-firebird-" + std::to_string(getuid()));
    EXPECT_TRUE(fs::is_empty(session.path())) << "nothing in the session's folder";
}
