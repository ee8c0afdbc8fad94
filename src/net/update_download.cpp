// Download of a new version: sections appended to the update file, the authenticity check, the detached start.
#include "net/update_download.h"

#include "platform/w1251_literal.h"

#include "net/exchange.h"
#include "platform/code_signature.h"
#include "platform/exe_path.h"
#include "platform/process_start.h"
#include "store/database.h"

#include <cstdio>
#include <filesystem>
#include <memory>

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
    struct CloseFile {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "wb")); // closed on every way out
    if (!file) {
        host.Tell(kUpdateNotCreatableMessage, kUpdateCaption);
        result.outcome = UpdateOutcome::NotCreatable;
        Reopen(db, tx);
        return result;
    }

    bool written = true;
    for (int k = 1; k <= kMaxUpdateSections && written; ++k) {
        const Exchanged reply = Exchange(http, host, "newversion", std::to_string(result.size));
        const std::string& section = reply.payload;
        if (reply.Failed() || section.empty()) break;
        // A section that cannot be written whole ends the loop; the cut file then fails the check.
        written = std::fwrite(section.data(), 1, section.size(), file.get()) == section.size();
        if (!written) break;
        result.size += static_cast<std::int64_t>(section.size());
        result.sections = k;
        host.StatusLine(std::to_string(k) + std::string(kSectionPart) + std::to_string(section.size()));
        host.PumpMessages();
    }
    const bool closed = std::fclose(file.release()) == 0; // a failed close (a full disk) fails the check

    if (!closed || !platform::IsAuthentic(path)) {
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
