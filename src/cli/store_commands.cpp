// The store commands over the list's export, the editor's day gluing, the synchronisation and the validation.
#include "cli/store_commands.h"

#include "cli/account_options.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/desk_commands.h"
#include "cli/format_names.h"
#include "cli/full_commands.h"
#include "cli/io.h"
#include "cli/sync_command.h"
#include "editor/core/day_gluing.h"
#include "list/core/export_marked.h"
#include "list/core/list_query.h"
#include "list/core/xmltv_exchange.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "platform/exe_path.h"
#include "platform/installation_settings.h"
#include "platform/output_file.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/validation.h"
#include "text/tsv.h"
#include "text/xmltv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ibase.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace orlamo::cli {

namespace {

// The export's user without a dialog: the first programme's dialog is confirmed in the --out folder, the overwrite
// question is answered by --force, and a refused overwrite skips the programme with a message on stderr.
class BatchExportHost : public list::ExportHost {
public:
    BatchExportHost(bool force, bool utf8) : force_(force), utf8_(utf8) {}
    std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path& folder,
                                                        const std::filesystem::path& proposedName,
                                                        list::SaveDialogReason reason) override {
        if (reason == list::SaveDialogReason::FirstMarked) return folder / proposedName;
        Print(stderr, "skipped, the file exists (--force overwrites): " + (folder / proposedName).string());
        skipped_ = true;
        return std::nullopt;
    }
    bool AskYesNo(std::string_view, std::string_view) override { return force_; }
    // Each path goes out before its programme is marked: a path that cannot be reported ends the export there.
    void Written(std::int64_t, const std::filesystem::path& file, bool numbered) override {
        if (numbered) Print(stderr, "a newer programme of this export has the name, written as: " + file.string());
        WriteAll(STDOUT_FILENO, Shown(file) + "\n");
    }
    void Exported(std::int64_t, const std::filesystem::path&) override {}
    bool Skipped() const { return skipped_; }

private:
    // A path as the output shows it: Windows-1251 text, or the file system's UTF-8 with --utf8.
    std::string Shown(const std::filesystem::path& p) const {
        return utf8_ ? p.string() : platform::FileNameText(p.string());
    }
    static void Print(std::FILE* stream, const std::string& line) { ConsolePrinter::RawLine(stream, line); }
    bool force_;
    bool utf8_;
    bool skipped_ = false;
};

// "K1,K2,..." as whole numbers, or a UsageError naming `option`.
std::vector<std::int64_t> ParseKeys(const std::string& list, const std::string& option) {
    std::vector<std::int64_t> keys;
    std::stringstream in(list);
    for (std::string key; std::getline(in, key, ',');)
        keys.push_back(ParseInteger(key, option));
    return keys;
}

} // namespace

store::Date ParseListDate(const std::string& text, const std::string& option) {
    if (const auto date = platform::ParseDate(text)) return *date;
    throw UsageError(option + " must be a date as dd.mm.yyyy, not '" + text + "'");
}

// The store a command works on: --db PATH (or a store on a server, host[/port]:path), else the installation's
// store, opened as --db-user / --db-password say (ReadStoreLogin); a missing file is bad input.
store::Database OpenCommandStore(const Args& args, const Context& ctx) {
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(CliFolders());
    const std::string location = args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation;
    if (!store::IsRemoteLocation(location) && !std::filesystem::exists(location))
        throw UsageError("there is no store at '" + location + "'");
    store::SetExchangeDeadline(std::chrono::seconds(installation.exchangeTimeoutSeconds));
    // Opened as the program opens it: a store left open by a process that ended is validated first.
    return store::OpenOrCreateStore(location, ReadStoreLogin(args, installation, ctx.utf8));
}

std::string CmdExport(Context& ctx) {
    Args args(ctx.words, {"date", "keys", "format", "out", "db", "db-user", "db-password"}, {"all", "adapt", "force"});
    args.ExpectPositional(0, ctx.usage);
    if (args.Value("keys") && args.Flag("all")) throw UsageError("--keys and --all exclude each other");
    const store::Date date = ParseListDate(args.Required("date"));
    const std::string formatName = args.Value("format").value_or("txt");
    const text::OutputFormat* format = text::FormatNamed(formatName);
    if (!format || !ExportedByExport(*format)) throw UsageError("unknown document format '" + formatName + "'");
    // Absolute from the start: the export joins a chosen file name to its folder once more, which would double a
    // relative folder (out/out/...).
    const std::filesystem::path out = std::filesystem::absolute(ctx.PathOf(args.Required("out")));
    std::error_code folderError;
    if (!std::filesystem::is_directory(out, folderError)) {
        // The system's reason when there is one (no such folder, no access), else what the path is instead.
        if (folderError && folderError != std::errc::not_a_directory)
            throw UsageError("--out '" + out.string() + "': " + folderError.message());
        throw UsageError("--out '" + out.string() + "' is not a folder");
    }
    std::vector<std::int64_t> wanted;
    if (auto keys = args.Value("keys")) wanted = ParseKeys(*keys, "--keys");

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();

    // The list of the date with every variant, newest saved first; --keys picks among its rows.
    std::vector<std::int64_t> marked;
    for (const store::Row& r :
         store::Query(tx, "select DATEKEY from PROGRAM where DATEPROG = ? order by DATEKEY DESC", {date})) {
        const std::int64_t key = r[0].AsInt();
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), key) != wanted.end()) marked.push_back(key);
    }
    for (const std::int64_t key : wanted) {
        if (std::find(marked.begin(), marked.end(), key) == marked.end())
            throw UsageError("no programme " + std::to_string(key) + " on " + args.Required("date"));
    }

    BatchExportHost host(args.Flag("force"), ctx.utf8);
    list::ExportOptions options;
    options.fileFormat = format->setting;
    options.shiftTime = args.Flag("adapt");
    options.folder = out;
    try {
        list::ExportMarked(tx, marked, options, host);
    } catch (...) {
        tx.Commit(); // the programmes written before the failure keep their new status
        throw;
    }
    tx.Commit();
    ctx.written = true; // each path went out as its file was written
    ctx.exitCode = host.Skipped() ? 1 : 0;
    return {};
}

std::string CmdGlue(Context& ctx) {
    Args args(ctx.words, {"date", "day", "keys", "page", "db", "db-user", "db-password"}, {"all", "adapt"});
    args.ExpectPositional(0, ctx.usage);
    editor::GlueRequest request;
    const store::Date date = ParseListDate(args.Required("date"));
    request.dateText = platform::FormatDate(date);
    if (auto day = args.Value("day")) request.day = platform::FormatDate(ParseListDate(*day, "--day"));
    if ((args.Value("keys").has_value() + args.Flag("all") + args.Value("page").has_value()) > 1)
        throw UsageError("--keys, --all and --page exclude each other");
    std::vector<std::int64_t> wanted;
    if (auto keys = args.Value("keys")) wanted = ParseKeys(*keys, "--keys");
    request.adapt = args.Flag("adapt");
    request.dayName = platform::DefaultDayNames();
    request.monthName = platform::DefaultMonthNames();

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    if (auto pageName = args.Value("page")) {
        // The page's channels in its order; those without a programme that day are named on stderr.
        request.keys = PageKeys(tx, *pageName, date, ctx);
        request.keysInOrder = true;
    } else {
        // The checked lines of the channel list: every line with --all, else the lines of the keys given.
        for (const editor::GlueChannel& channel : editor::ReadGlueChannels(tx, request.dateText)) {
            if (args.Flag("all") || std::find(wanted.begin(), wanted.end(), channel.dateKey) != wanted.end())
                request.keys.push_back(channel.dateKey);
        }
    }
    // The table's lines go out as its rows arrive (converted line by line with --utf8), a block at a time; the
    // programmes are marked only once all of it has gone out, and a gluing that did not reach its reader whole
    // marks none.
    constexpr std::size_t kBlock = 1 << 20;
    std::string block;
    block.reserve(kBlock);
    std::string line;
    try {
        editor::GlueDaysRowByRow(
            tx, request,
            [&](const text::TableRow& row) {
                line.clear();
                text::AppendTableTsvRow(line, row);
                if (ctx.utf8) line = cp1251::ToUtf8(line);
                if (block.size() + line.size() > kBlock && !block.empty()) {
                    WriteAll(STDOUT_FILENO, block);
                    block.clear();
                }
                block += line;
            },
            {}, editor::GlueMarks::LeftToTheCaller);
        WriteAll(STDOUT_FILENO, block);
    } catch (...) {
        tx.Rollback(); // the marks go with the output that did not
        throw;
    }
    tx.Commit();
    ctx.written = true;
    return {};
}

namespace {

// xmltv export: the table programmes of a date (those keys, or all) as one XMLTV document on stdout; each gets the
// status of an exported programme.
std::string XmltvExportCommand(Context& ctx, const Args& args) {
    args.ExpectPositional(1, ctx.usage);
    const store::Date date = ParseListDate(args.Required("date"));
    if (args.Value("keys").has_value() == args.Flag("all")) throw UsageError("give either --keys or --all");
    std::vector<std::int64_t> wanted;
    if (auto keys = args.Value("keys")) wanted = ParseKeys(*keys, "--keys");

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    // The date's table programmes in channel order, as the day gluing offers them; --keys picks among them.
    std::vector<std::int64_t> keys;
    for (const editor::GlueChannel& channel : editor::ReadGlueChannels(tx, platform::FormatDate(date))) {
        if (args.Flag("all") || std::find(wanted.begin(), wanted.end(), channel.dateKey) != wanted.end())
            keys.push_back(channel.dateKey);
    }
    for (const std::int64_t key : wanted) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            throw UsageError("no table programme " + std::to_string(key) + " on " + args.Required("date"));
    }
    // UTF-8 whatever --utf8 says, written as it goes; the programmes count as exported only once all of it is out.
    const list::XmltvExport exported = list::WriteXmltvExport(
        tx, keys, args.Flag("adapt"), [](std::string_view piece) { WriteAll(STDOUT_FILENO, piece); });
    list::MarkXmltvExported(tx, exported.keys);
    tx.Commit();
    if (exported.itemsWithoutTime > 0)
        std::fprintf(stderr, "orlamo-cli xmltv: %d items without a broadcast time left out\n",
                     exported.itemsWithoutTime);
    ctx.written = true;
    return {};
}

// xmltv import: a document's channels and days stored as programmes; a faulty document is refused whole. FILE "-"
// is standard input; the store is created when there is none (as sync creates it), and the document is stored
// part by part as it comes.
std::string XmltvImportCommand(Context& ctx, const Args& args) {
    args.ExpectPositional(2, ctx.usage);
    const std::string file = args.Positional()[1];
    const bool standardInput = file == "-";
    const std::string path = standardInput ? std::string("standard input") : ctx.PathOf(file);
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw UsageError("cannot read file '" + path + "'");
    struct Closer {
        int fd;
        bool own;
        ~Closer() {
            if (own) ::close(fd);
        }
    } closer{fd, !standardInput};
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(CliFolders());
    const std::string location = args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation;
    // A store this import creates is removed again when the import fails: a refused file leaves nothing behind.
    const bool creating = !store::IsRemoteLocation(location) && !std::filesystem::exists(location);
    list::XmltvImport result;
    std::size_t replacedCharacters = 0;
    try {
        store::Database db = store::OpenOrCreateStore(location, ReadStoreLogin(args, installation, ctx.utf8));
        store::Transaction tx(db);
        tx.Start();
        {
            // Stored part by part as it is read; a fault anywhere undoes all of it.
            list::XmltvImporter importer(tx);
            try {
                replacedCharacters = text::ReadXmltvParts(
                    [&](char* buffer, std::size_t size) -> std::size_t {
                        for (;;) {
                            const ssize_t n = ::read(fd, buffer, size);
                            if (n >= 0) return static_cast<std::size_t>(n);
                            if (errno != EINTR) throw UsageError("cannot read file '" + path + "'");
                        }
                    },
                    [&](std::vector<text::XmltvChannel>&& part) { importer.Add(part); },
                    list::XmltvImporter::kPartItems);
            } catch (const text::XmltvError& e) {
                throw UsageError((standardInput ? std::string("standard input") : file) + ": " + e.what() +
                                 "; nothing was imported");
            }
            result = importer.Finish();
        }
        tx.Commit();
    } catch (...) {
        if (creating) {
            std::error_code ignored;
            std::filesystem::remove(location, ignored);
        }
        throw;
    }
    auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string summary =
        count(result.channels, "channel", "channels") + ", " + count(result.days, "channel-day", "channel-days") +
        "; programmes: " + std::to_string(result.added) + " added, " + std::to_string(result.replaced) + " changed, " +
        std::to_string(result.unchanged) + " unchanged; items: " + std::to_string(result.itemsAdded) + " added, " +
        std::to_string(result.itemsReplaced) + " replaced, " + std::to_string(result.itemsKept) + " kept\n";
    if (replacedCharacters > 0)
        summary += std::to_string(replacedCharacters) + (replacedCharacters == 1 ? " character" : " characters") +
                   " that Windows-1251 lacks replaced by the nearest form ('?' where there is none)\n";
    return summary;
}

} // namespace

std::string CmdXmltv(Context& ctx) {
    Args args(ctx.words, {"date", "keys", "db"}, {"all", "adapt"});
    const std::string job = args.Positional().empty() ? std::string() : args.Positional()[0];
    if (job == "export") return XmltvExportCommand(ctx, args);
    if (job == "import") {
        if (args.Value("date") || args.Value("keys") || args.Flag("all") || args.Flag("adapt"))
            throw UsageError("import takes FILE and --db only");
        return XmltvImportCommand(ctx, args);
    }
    throw UsageError("usage: " + ctx.usage);
}

std::string CmdSync(Context& ctx) {
    ctx.exitCode = RunSync(ctx);
    return {};
}

std::string CmdCheck(Context& ctx) {
    Args args(ctx.words, {"db"}, {});
    args.ExpectPositional(0, ctx.usage);
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(CliFolders());
    const std::string location = args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation;
    if (store::IsRemoteLocation(location)) throw UsageError("a store on a database server is checked there");
    if (!std::filesystem::exists(location)) throw UsageError("there is no store at '" + location + "'");
    store::ValidationReport report;
    try {
        report = store::ValidateStoreFile(location, store::kStoreUser, installation.databasePassword);
    } catch (const store::StoreError& e) {
        if (e.HasCode(isc_bad_db_format)) throw store::NotAStoreError(location, e);
        if (store::IsStoreDamage(e)) throw store::DamagedStoreError(location, {e.what()}, e.Codes());
        throw;
    }
    if (!report.Clean()) throw store::DamagedStoreError(location, report.errors);
    std::string out;
    for (const std::string& line : report.lines)
        out += line + "\n";
    ctx.rawOutput = true; // the engine's own text
    return out;
}

} // namespace orlamo::cli
