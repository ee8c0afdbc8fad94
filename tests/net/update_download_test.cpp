// The new-version download reached from a synchronisation: sections into "new.exe", the authenticity check before
// anything starts, the detached start in the program's folder and the end of the program; refused files deleted,
// a download that does not fit leaving nothing, no cut file under the update file's name meanwhile, the store open
// again.
#include "net/update_download.h"
#include "platform/code_signature.h"
#include "platform/w1251_literal.h"
#include "support/loopback_server.h"
#include "sync_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using orlamo::testing::CannedAnswer;
using orlamo::testing::FileFingerprint;
using orlamo::testing::Fingerprint;
using orlamo::testing::LoopbackServer;
using orlamo::testing::ReadFile;
using orlamo::testing::WriteFile;

namespace orlamo::net::testing {
namespace {

namespace fs = std::filesystem;

// A program that leaves its working folder in "started.txt" and ends before the signature trailer.
const std::string kProgram = "#!/bin/sh\npwd > started.txt\nexit 0\n";

// Waits for the started program's line: the shell makes the file before it writes it, so an empty or unfinished
// file is waited on too.
bool WaitForFile(const fs::path& p) {
    const auto written = [&] { return fs::exists(p) && ReadFile(p).ends_with('\n'); };
    for (int i = 0; i < 250 && !written(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return written();
}

class Update : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        if (orlamo::testing::TestPrivateKey().empty()) GTEST_SKIP() << "the build trusts a release key";
        signedFile = (dir / "signed.bin").string();
        WriteFile(signedFile, kProgram + std::string(500, '#')); // a few sections long
        ASSERT_TRUE(platform::SignFile(signedFile, orlamo::testing::TestPrivateKey().string(),
                                       orlamo::testing::NewerVersion()));
        exeDir = dir.path() / "program";
        fs::create_directory(exeDir);
    }
    // A synchronisation against orlamo-service announcing the file at `path`.
    SyncResult SyncWithNewVersion(const std::string& path, const std::string& sectionSize) {
        ServiceProcess service({"--new-version", path, "--announce-new-version", "--section-size", sectionSize});
        Aim(service.Host());
        options.exeDir = (exeDir / "").string();
        sync.emplace(db, *tx, http, recorder, options);
        return sync->UpdateData();
    }
    std::string signedFile;
    fs::path exeDir;
};

TEST_F(Update, ASignedVersionIsStartedInTheProgramFolderAndTheProgramEnds) {
    WriteFile(exeDir / "new.exe", "left over from an earlier attempt");
    // The temporary file of a download whose program was killed goes too; one of a running program stays.
    const std::string mine = ".new.exe.tmp." + std::to_string(getpid()) + ".7";
    WriteFile(exeDir / ".new.exe.tmp.2147483646.0", "cut");
    WriteFile(exeDir / mine, "in hand");
    WriteFile(exeDir / ".other.exe.tmp.2147483646.0", "not ours");
    const SyncResult r = SyncWithNewVersion(signedFile, "200");
    EXPECT_EQ(r.end, SyncEnd::NewVersion);
    ASSERT_TRUE(r.update.has_value());
    EXPECT_EQ(r.update->outcome, UpdateOutcome::Started);
    const std::string bytes = ReadFile(signedFile);
    EXPECT_EQ(r.update->size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(FileFingerprint(exeDir / "new.exe"), Fingerprint(bytes)); // the old file replaced, the new one whole
    ASSERT_TRUE(WaitForFile(exeDir / "started.txt"));
    EXPECT_EQ(ReadFile(exeDir / "started.txt"), fs::canonical(exeDir).string() + "\n");
    EXPECT_EQ(recorder.calls.back(), "end");
    // One line a section: 200, 200, the rest.
    const int sections = static_cast<int>((bytes.size() + 199) / 200);
    ASSERT_EQ(r.update->sections, sections);
    EXPECT_EQ(recorder.lines.at(1), "1) Загружена секция размером: 200"_w1251);
    EXPECT_EQ(recorder.lines.size(), static_cast<std::size_t>(1 + sections));
    EXPECT_FALSE(db.Attached()); // closed for good: the program is ending
    EXPECT_FALSE(fs::exists(exeDir / ".new.exe.tmp.2147483646.0"));
    EXPECT_TRUE(fs::exists(exeDir / mine));
    EXPECT_TRUE(fs::exists(exeDir / ".other.exe.tmp.2147483646.0"));
}

TEST_F(Update, AnAlteredOrIncompleteVersionIsRefusedDeletedAndTheStoreReopened) {
    std::string tampered = ReadFile(signedFile);
    tampered[20] ^= 1;
    WriteFile(dir / "tampered.bin", tampered);
    WriteFile(dir / "unsigned.bin", kProgram);
    // A genuine release of this very version, sent again as an update: a roll-back, however well signed.
    WriteFile(dir / "replayed.bin", kProgram);
    ASSERT_TRUE(platform::SignFile((dir / "replayed.bin").string(), orlamo::testing::TestPrivateKey().string(),
                                   platform::kProgVersion));
    struct Case {
        const char* name;
        std::string file;
        const char* sectionSize;
    } cases[] = {
        {"altered", (dir / "tampered.bin").string(), "200"},
        {"unsigned", (dir / "unsigned.bin").string(), "200"},
        {"signed as the running version", (dir / "replayed.bin").string(), "200"},
        {"cut short: more than 30 sections", signedFile, "16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = RecordingHost();
        const SyncResult r = SyncWithNewVersion(c.file, c.sectionSize);
        ASSERT_TRUE(r.update.has_value());
        EXPECT_EQ(r.update->outcome, UpdateOutcome::Refused);
        EXPECT_LE(r.update->sections, kMaxUpdateSections);
        EXPECT_FALSE(fs::exists(exeDir / "new.exe"));
        EXPECT_FALSE(fs::exists(exeDir / "started.txt"));
        EXPECT_EQ(recorder.Count("end"), 0);
        ASSERT_FALSE(recorder.told.empty());
        EXPECT_EQ(recorder.told.back().text, kUpdateRefusedMessage);
        EXPECT_EQ(recorder.told.back().caption, kUpdateCaption);
        // The store works again.
        EXPECT_TRUE(db.Attached());
        EXPECT_TRUE(tx->Active());
        EXPECT_EQ(Count("select count(*) from PROGRAM"), 0);
    }
}

TEST_F(Update, AProgramInstalledByThePackageSaysSoAndDownloadsNothing) {
    int sectionRequests = 0;
    LoopbackServer peer([&](const std::string& request) {
        if (request.find("/login.php") != std::string::npos)
            return CannedAnswer{"HTTP/1.0 200 OK\r\n\r\nMsG>" + std::string(kNewVersionNotice) + "<MsG"};
        ++sectionRequests;
        return CannedAnswer{"HTTP/1.0 200 OK\r\n\r\n" + std::string(kPayloadOpen) + ReadFile(signedFile) +
                            std::string(kPayloadClose)};
    });
    Aim("127.0.0.1:" + std::to_string(peer.port()));
    options.exeDir = (exeDir / "").string();
    options.installedByPackage = true;
    sync.emplace(db, *tx, http, recorder, options);
    const SyncResult r = sync->UpdateData();
    EXPECT_EQ(r.end, SyncEnd::NewVersion);
    EXPECT_FALSE(r.update.has_value());
    EXPECT_EQ(sectionRequests, 0);
    EXPECT_TRUE(fs::is_empty(exeDir));
    EXPECT_EQ(recorder.Count("end"), 0);
    // The server's own notice, then ours: the version comes through the system's packages.
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.back().text, kUpdateThroughPackagesMessage);
    EXPECT_EQ(recorder.told.back().caption, kUpdateCaption);
    EXPECT_TRUE(db.Attached());
}

TEST_F(Update, SectionsAskForTheBytesWrittenSoFar) {
    // Three sections of 300, 300 and 7 bytes, then an empty payload.
    const std::string file = ReadFile(signedFile).substr(0, 607);
    LoopbackServer peer([&](const std::string& request) {
        const std::string open(kPayloadOpen), close(kPayloadClose);
        if (request.find("/login.php") != std::string::npos)
            return CannedAnswer{"HTTP/1.0 200 OK\r\n\r\nMsG>" + std::string(kNewVersionNotice) + "<MsG"};
        const auto at = request.find("name=\"dkey\"\r\n\r\n") + 15;
        const std::size_t offset = std::stoul(request.substr(at));
        return CannedAnswer{"HTTP/1.0 200 OK\r\n\r\n" + open + file.substr(std::min(offset, file.size()), 300) + close};
    });
    Aim("127.0.0.1:" + std::to_string(peer.port()));
    options.exeDir = (exeDir / "").string();
    sync.emplace(db, *tx, http, recorder, options);
    // The list's re-read and another synchronisation, asked for between sections, are ignored: the store is
    // closed and Http busy with the download.
    std::vector<RereadEnd> rereads;
    std::vector<SyncEnd> syncs;
    bool cutFileShown = false;
    recorder.onPump = [&] {
        if (recorder.lines.size() < 2) return; // the synchronisation's own pump before its login
        // Between sections the download lies under a temporary name: a program killed now leaves no cut "new.exe"
        // that the next start would try to install.
        cutFileShown = cutFileShown || fs::exists(exeDir / "new.exe");
        rereads.push_back(sync->Reread("101", "TXT").end);
        syncs.push_back(sync->UpdateData().end);
    };
    const SyncResult r = sync->UpdateData();
    ASSERT_TRUE(r.update.has_value());
    EXPECT_EQ(r.update->sections, 3);
    EXPECT_EQ(r.update->size, 607);
    EXPECT_EQ(rereads, std::vector<RereadEnd>(3, RereadEnd::AlreadyRunning));
    EXPECT_EQ(syncs, std::vector<SyncEnd>(3, SyncEnd::AlreadyRunning));
    std::vector<std::string> dkeys;
    for (const std::string& request : peer.Requests()) {
        if (request.find("/login.php") != std::string::npos) continue;
        EXPECT_NE(request.find("/newversion.php"), std::string::npos) << request.substr(0, request.find('\r'));
        const auto at = request.find("name=\"dkey\"\r\n\r\n") + 15;
        dkeys.push_back(request.substr(at, request.find("\r\n", at) - at));
    }
    EXPECT_EQ(dkeys, (std::vector<std::string>{"0", "300", "600", "607"}));
    EXPECT_EQ(r.update->outcome, UpdateOutcome::Refused); // a cut signed file fails the check
    EXPECT_FALSE(cutFileShown);
    EXPECT_TRUE(fs::is_empty(exeDir));
}

// A program folder that fills during the download: nothing under "new.exe", no temporary file, the message of a file
// that cannot be saved and a status line naming the file and the reason; the program goes on with its store.
TEST_F(Update, AFullFolderLeavesNoUpdateFile) {
    orlamo::testing::SmallFileSystem folder(64 * 1024);
    if (!folder.Mounted()) GTEST_SKIP() << folder.Why();
    WriteFile(signedFile, kProgram + std::string(200 * 1024, '#'));
    ASSERT_TRUE(
        platform::SignFile(signedFile, orlamo::testing::TestPrivateKey().string(), orlamo::testing::NewerVersion()));
    exeDir = folder.path();
    const SyncResult r = SyncWithNewVersion(signedFile, "16384");
    ASSERT_TRUE(r.update.has_value());
    EXPECT_EQ(r.update->outcome, UpdateOutcome::NotWritten);
    EXPECT_TRUE(fs::is_empty(folder.path()));
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.back().text, kUpdateNotCreatableMessage);
    EXPECT_EQ(recorder.Count("end"), 0);
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines.back(), std::string("Не удалось записать файл "_w1251) + (folder / "new.exe").string() +
                                         ": No space left on device");
    EXPECT_TRUE(db.Attached());
    EXPECT_TRUE(tx->Active());
}

TEST_F(Update, AnUpdateFileThatCannotBeMadeLeavesTheProgramRunning) {
    ServiceProcess service({"--new-version", signedFile, "--announce-new-version"});
    Aim(service.Host());
    options.exeDir = (dir.path() / "no-such-folder" / "").string();
    sync.emplace(db, *tx, http, recorder, options);
    const SyncResult r = sync->UpdateData();
    ASSERT_TRUE(r.update.has_value());
    EXPECT_EQ(r.update->outcome, UpdateOutcome::NotCreatable);
    ASSERT_FALSE(recorder.told.empty());
    EXPECT_EQ(recorder.told.back().text, kUpdateNotCreatableMessage);
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_NE(recorder.lines.back().find("new.exe: No such file or directory"), std::string::npos)
        << recorder.lines.back();
    EXPECT_TRUE(db.Attached());
    EXPECT_TRUE(tx->Active());
}

} // namespace
} // namespace orlamo::net::testing
