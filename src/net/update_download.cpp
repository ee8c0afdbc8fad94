// Download of a new version: sections written to the update file, the authenticity check, the detached start.
#include "net/update_download.h"

#include "platform/w1251_literal.h"

#include "net/exchange.h"
#include "platform/code_signature.h"
#include "platform/exe_path.h"
#include "platform/output_file.h"
#include "platform/process_start.h"
#include "store/database.h"

#include <filesystem>
#include <optional>

namespace orlamo::net {

using namespace cp1251::literals;

namespace {

constexpr std::string_view kSectionPart = ") Загружена секция размером: "_w1251;

void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The store as the main window has it when shown: connected, transaction started.
void Reopen(store::Database& db, store::Transaction& tx) {
    db.Connect();
    tx.Start();
}

UpdateResult Download(store::Database& db, store::Transaction& tx, TConnectHTTP& http, UpdateHost& host,
                      const std::string& path, const std::string& exeDir) {
    UpdateResult result;
    Remove(path);
    platform::RemoveLeftoverTemporaries(path); // of a download that was killed
    // The sections go into a temporary file beside the update file, which gets its name only when all of them are
    // written and on disk: "new.exe" never stands for a cut download, which the start-up would try to install.
    std::optional<platform::OutputFile> file;
    try {
        file.emplace(path);
    } catch (const platform::OutputFileError& e) {
        host.StatusLine(e.what());
        host.Tell(kUpdateNotCreatableMessage, kUpdateCaption);
        result.outcome = UpdateOutcome::NotCreatable;
        Reopen(db, tx);
        return result;
    }

    try {
        for (int k = 1; k <= kMaxUpdateSections; ++k) {
            const Exchanged reply = Exchange(http, host, kRequestNewVersion, std::to_string(result.size));
            const std::string& section = reply.payload;
            if (reply.Failed() || section.empty()) break;
            file->Write(section);
            result.size += static_cast<std::int64_t>(section.size());
            result.sections = k;
            host.StatusLine(std::to_string(k) + std::string(kSectionPart) + std::to_string(section.size()));
            host.PumpMessages();
        }
        file->Commit();
    } catch (const platform::OutputFileError& e) {
        // A full disk: nothing under the update file's name, and the temporary file gone.
        file.reset();
        host.StatusLine(e.what());
        host.Tell(kUpdateNotCreatableMessage, kUpdateCaption);
        result.outcome = UpdateOutcome::NotWritten;
        Reopen(db, tx);
        return result;
    }

    // The check and the start see the file under its own name, as the start-up will.
    if (!platform::IsAuthentic(path)) {
        Remove(path);
        host.Tell(kUpdateRefusedMessage, kUpdateCaption);
        result.outcome = UpdateOutcome::Refused;
        Reopen(db, tx);
        return result;
    }
    // Only an authentic file becomes executable, and only then is anything started.
    std::error_code ec;
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    if (ec || !platform::StartDetached(path, {}, exeDir)) {
        Remove(path);
        host.Tell(kUpdateStartFailedMessage, kUpdateCaption);
        result.outcome = UpdateOutcome::StartFailed;
        Reopen(db, tx);
        return result;
    }
    result.outcome = UpdateOutcome::Started;
    host.EndProgram();
    return result;
}

} // namespace

UpdateResult DownloadNewVersion(store::Database& db, store::Transaction& tx, TConnectHTTP& http, UpdateHost& host,
                                const std::string& exeDir) {
    const std::string path = exeDir + platform::kUpdateFileName;
    db.Detach(); // pending work is committed first
    try {
        return Download(db, tx, http, host, path, exeDir);
    } catch (...) {
        Remove(path);
        if (!db.Attached()) Reopen(db, tx);
        throw;
    }
}

} // namespace orlamo::net
