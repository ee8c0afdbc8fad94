// orlamo-cli command dispatch: each command reads its input, calls one core function and returns the output,
// which is written only when the whole command succeeded (bad input leaves stdout empty). Input is read with
// read() into one buffer (sized once when stdin is a file), output goes out with write(); `normalize` without
// clean-up streams the input in pieces cut after a line feed, so a schedule of any size runs in constant memory.
#include "cli/cli.h"

#include "cli/account_options.h"
#include "cli/args.h"
#include "cli/sync_command.h"
#include "editor/core/day_gluing.h"
#include "list/core/export_marked.h"
#include "list/core/list_query.h"
#include "net/connect_http.h"
#include "net/credentials.h"
#include "net/exchange.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "platform/exe_path.h"
#include "platform/installation_settings.h"
#include "platform/output_file.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/validation.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"
#include "text/case_change.h"
#include "text/documents.h"
#include "text/duplicates.h"
#include "text/editor_table.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"
#include "text/tsv.h"
#include "text/xml_packet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string.h> // memrchr
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::cli {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20; // first buffer for a pipe; it doubles as needed
// A streamed piece: small enough that input and output stay in the second-level cache and few fresh pages are
// touched, large enough that a call costs nothing next to its work.
constexpr std::size_t kPiece = std::size_t{1} << 16;

constexpr const char* kUsage =
    "usage: orlamo-cli COMMAND [OPTIONS] [--utf8]\n"
    "Text commands read Windows-1251 text on stdin and write it on stdout (--utf8: UTF-8 on both sides,\n"
    "in the arguments and in the rules and pairs files; text that is not well-formed UTF-8 is refused with\n"
    "exit 2). Tables are TSV: seven fields a row, LF-ended.\n"
    "  normalize [--shift H] [--clean]          broadcast times rewritten and shifted by H hours\n"
    "  pattern FIND REPLACEMENT                 one caret-pattern pair on the whole input\n"
    "  autoreplace --pairs FILE [--column N]    auto-replace run on text, or on a table's column N\n"
    "  abbreviate --rules FILE [--pairs FILE]   abbreviated variant of a table (pairs: category SOKR)\n"
    "  variant                                  the abbreviated variant's text lines of a table\n"
    "  dedupe                                   repeated broadcasts of a table gathered into one row\n"
    "  xml                                      the XML data packet of a table\n"
    "  case upper|lower|sentence|words          case change of the whole input\n"
    "  write txt|rtf|dos                        the document of the input lines\n"
    "  exchange --host H --request KIND [--dkey TEXT] [--login-name tvNNNN --password P]\n"
    "           [--proxy-host H --proxy-port P --proxy-user U --proxy-password W]\n"
    "                                           one request to the server: the payload on stdout, \"result: N\"\n"
    "                                           and the server's message on stderr (exit 1 for -1 and -2);\n"
    "                                           a password given as - is a line of stdin (the login's first),\n"
    "                                           one not given comes from ORLAMO_PASSWORD or\n"
    "                                           ORLAMO_PROXY_PASSWORD, out of sight of other users' ps;\n"
    "                                           Orlamo.ini's ExchangeTimeout (seconds, 300) ends a slow one\n"
    "  export --date dd.mm.yyyy [--keys K1,K2,...] [--format txt|rtf|dos] [--adapt] [--force] --out DIR\n"
    "         [--db PATH]                       the programmes of a date (or those keys) written to files in DIR\n"
    "                                           as the main window's export does; each file's path on stdout;\n"
    "                                           an existing file is kept and reported (exit 1) unless --force\n"
    "  glue --date dd.mm.yyyy [--day dd.mm.yyyy] [--keys K1,K2,... | --all] [--adapt] [--db PATH]\n"
    "                                           the day gluing of the date's table programmes (those keys, or\n"
    "                                           all) as a table on stdout; glued programmes are marked as seen\n"
    "  sync [--db PATH] [--host H] [--login-name tvNNNN --password P] [proxy options as for exchange]\n"
    "                                           one synchronisation of the store with the server: status lines\n"
    "                                           on stdout, messages on stderr, exit 0 when it ran to its end;\n"
    "                                           the user's settings and Orlamo.ini give what no option does;\n"
    "                                           an announced new version is reported, never downloaded (exit 1);\n"
    "                                           passwords as for exchange\n"
    "  check [--db PATH]                        the store validated page by page by the engine (no program may\n"
    "                                           hold it open): the engine's report on stdout, exit 0 when it\n"
    "                                           found nothing wrong, 1 when the store is damaged\n";

// What one command works with: its arguments, its input and how text crosses the boundary.
struct Context {
    std::vector<std::string> words; // arguments after the command name, already Windows-1251
    bool utf8 = false;
    std::string input;
    bool rawOutput = false; // the output is not Windows-1251 text (a CP866 document): never converted
    int exitCode = 0;       // of a command that ran to its end
    bool written = false;   // the command has written its output itself (streaming)

    // Text that crossed the boundary; with --utf8 it must be well-formed UTF-8 (`source` names it in the refusal).
    std::string FromBoundary(std::string_view s, const std::string& source) const {
        if (!utf8) return std::string(s);
        std::size_t bad = 0;
        if (std::optional<std::string> text = cp1251::FromUtf8Strict(s, &bad)) return std::move(*text);
        throw UsageError(source + " is not valid UTF-8 (byte offset " + std::to_string(bad) + ")");
    }
    // A path as the file system spells it; --utf8 has turned the arguments into Windows-1251 text.
    std::string PathOf(const std::string& word) const { return utf8 ? cp1251::ToUtf8(word) : word; }
    std::string ReadTextFile(const std::string& word) const {
        const std::string path = PathOf(word);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw UsageError("cannot read file '" + path + "'");
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw UsageError("cannot read file '" + path + "'");
        return FromBoundary(bytes, "file '" + path + "'");
    }
};

// Reads `fd` to its end. A regular file's remaining size is known: the buffer is sized once and filled by read()
// straight from the page cache; a pipe fills a buffer that doubles. Large buffers get huge pages where offered, which
// spares most of the page faults of first touching tens of megabytes.
std::string ReadAll(int fd) {
    std::size_t expected = 0;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && st.st_size > at) expected = static_cast<std::size_t>(st.st_size - at);
    }
    std::string data;
    text::ReserveLarge(data, expected ? expected + 1 : kReadChunk); // one byte more: the end shows without growing
    data.resize(data.capacity());
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) {
            std::string bigger;
            text::ReserveLarge(bigger, 2 * data.size());
            bigger.assign(data);
            bigger.resize(bigger.capacity());
            data.swap(bigger);
        }
        const ssize_t got = read(fd, data.data() + size, data.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            throw UsageError("cannot read standard input");
        }
    }
    data.resize(size);
    return data;
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = write(fd, data.data(), data.size());
        if (put > 0) {
            data.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
        }
    }
}

void LoadInput(Context& ctx) {
    ctx.input = ReadAll(STDIN_FILENO);
    if (ctx.utf8) ctx.input = ctx.FromBoundary(ctx.input, "standard input");
}

// NormalizeTimes without clean-up from `in` to `out`, one piece at a time: a piece is at least kPiece bytes
// (or the rest of the input) and ends after its last line feed; a longer line makes a longer piece.
void StreamNormalize(int in, int out, int shift) {
    std::string buf;
    std::size_t held = 0;     // bytes in `buf`
    std::size_t searched = 0; // buf[0, searched) holds no line feed
    std::size_t want = kPiece;
    bool end = false;
    while (!end || held > 0) {
        if (buf.size() < want) buf.resize(want);
        while (held < want && !end) {
            const ssize_t got = read(in, buf.data() + held, want - held);
            if (got > 0) {
                held += static_cast<std::size_t>(got);
            } else if (got == 0) {
                end = true;
            } else if (errno != EINTR) {
                throw std::runtime_error("cannot read standard input");
            }
        }
        std::size_t cut = held;
        if (!end) {
            const void* lf = memrchr(buf.data() + searched, '\n', held - searched);
            if (!lf) { // no line end yet: read on behind the bytes held
                searched = held;
                want = held + kPiece;
                continue;
            }
            cut = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
        }
        WriteAll(out, text::NormalizeTimes(std::string_view(buf.data(), cut), shift, false, '.'));
        std::memmove(buf.data(), buf.data() + cut, held - cut);
        held -= cut;
        searched = 0;
        want = kPiece;
    }
}

using Command = std::function<std::string(Context&)>;

std::string Lines(const std::vector<std::string>& lines) {
    return text::TxtDocument(lines);
}

text::EditorTable InputTable(const Context& ctx) {
    try {
        return text::ReadTableTsv(ctx.input);
    } catch (const text::TsvError& e) {
        throw UsageError(std::string("stdin: ") + e.what());
    }
}

std::vector<text::ReplacePair> ReadPairs(const Context& ctx, const std::string& path) {
    std::vector<text::PairRecord> records;
    try {
        records = text::ReadPairsTsv(ctx.ReadTextFile(path));
    } catch (const text::TsvError& e) {
        throw UsageError(path + ": " + e.what());
    }
    std::vector<text::ReplacePair> pairs;
    pairs.reserve(records.size());
    for (auto& r : records)
        pairs.push_back({std::move(r.text), std::move(r.repl)});
    return pairs;
}

std::vector<text::AbbrevRule> ReadRules(const Context& ctx, const std::string& path) {
    std::vector<text::RuleRecord> records;
    try {
        records = text::ReadRulesTsv(ctx.ReadTextFile(path));
    } catch (const text::TsvError& e) {
        throw UsageError(path + ": " + e.what());
    }
    std::vector<text::AbbrevRule> rules;
    rules.reserve(records.size());
    for (const auto& r : records) {
        rules.push_back({r.spType.value_or(""), r.findType.value_or(""), r.deystvie.value_or(""),
                         text::ZoneFromText(r.zoneFind.value_or(""))});
    }
    return rules;
}

std::string CmdNormalize(Context& ctx) {
    Args args(ctx.words, {"shift"}, {"clean"});
    args.ExpectPositional(0, "orlamo-cli normalize [--shift H] [--clean]");
    const long shift = args.Integer("shift").value_or(0);
    if (shift < -100000 || shift > 100000) throw UsageError("--shift is out of range");
    // Without clean-up no rule looks past a line feed: pieces cut after one give the whole text's result.
    if (!args.Flag("clean") && !ctx.utf8) {
        StreamNormalize(STDIN_FILENO, STDOUT_FILENO, static_cast<int>(shift));
        ctx.written = true;
        return {};
    }
    LoadInput(ctx);
    return text::NormalizeTimes(ctx.input, static_cast<int>(shift), args.Flag("clean"), '.');
}

std::string CmdPattern(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(2, "orlamo-cli pattern FIND REPLACEMENT");
    std::string subject = std::move(ctx.input);
    text::ApplyPattern(subject, args.Positional()[0], args.Positional()[1]);
    return subject;
}

std::string CmdAutoReplace(Context& ctx) {
    Args args(ctx.words, {"pairs", "column"}, {});
    args.ExpectPositional(0, "orlamo-cli autoreplace --pairs FILE [--column N]");
    const auto pairs = ReadPairs(ctx, args.Required("pairs"));
    if (auto column = args.Integer("column")) {
        if (*column < 0 || *column >= text::kColumnCount) throw UsageError("--column must be 0 to 6");
        text::EditorTable table = InputTable(ctx);
        text::AutoReplaceTable(table, static_cast<int>(*column), pairs);
        return text::WriteTableTsv(table);
    }
    return text::AutoReplaceText(ctx.input, pairs);
}

std::string CmdAbbreviate(Context& ctx) {
    Args args(ctx.words, {"rules", "pairs"}, {});
    args.ExpectPositional(0, "orlamo-cli abbreviate --rules FILE [--pairs FILE]");
    const auto rules = ReadRules(ctx, args.Required("rules"));
    std::vector<text::ReplacePair> pairs;
    if (auto p = args.Value("pairs")) pairs = ReadPairs(ctx, *p);
    text::EditorTable table = InputTable(ctx);
    text::BuildAbbreviatedVariant(table, rules, pairs);
    return text::WriteTableTsv(table);
}

std::string CmdVariant(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli variant");
    return Lines(text::AbbreviatedVariantLines(InputTable(ctx)));
}

std::string CmdDedupe(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli dedupe");
    text::EditorTable table = InputTable(ctx);
    text::GroupDuplicates(table);
    return text::WriteTableTsv(table);
}

std::string CmdXml(Context& ctx) {
    Args(ctx.words, {}, {}).ExpectPositional(0, "orlamo-cli xml");
    return Lines(text::XmlPacketLines(InputTable(ctx)));
}

std::string CmdCase(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, "orlamo-cli case upper|lower|sentence|words");
    static const std::map<std::string, text::CaseChange> kinds = {{"upper", text::CaseChange::kUpper},
                                                                  {"lower", text::CaseChange::kLower},
                                                                  {"sentence", text::CaseChange::kSentence},
                                                                  {"words", text::CaseChange::kWords}};
    auto it = kinds.find(args.Positional()[0]);
    if (it == kinds.end()) throw UsageError("unknown case change '" + args.Positional()[0] + "'");
    return text::ChangeCase(ctx.input, it->second);
}

std::string CmdWrite(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, "orlamo-cli write txt|rtf|dos");
    static const std::map<std::string, text::DocumentFormat> formats = {
        {"txt", text::DocumentFormat::Txt}, {"rtf", text::DocumentFormat::Rtf}, {"dos", text::DocumentFormat::Dos}};
    auto it = formats.find(args.Positional()[0]);
    if (it == formats.end()) throw UsageError("unknown document format '" + args.Positional()[0] + "'");
    ctx.rawOutput = it->second != text::DocumentFormat::Txt;
    return text::WriteDocument(it->second, text::SplitLines(ctx.input));
}

// The exchange's user: messages go to stderr (UTF-8 with --utf8), questions are answered No.
class StderrUi : public net::Ui {
public:
    explicit StderrUi(bool utf8) : utf8_(utf8) {}
    void Tell(std::string_view text, std::string_view caption) override {
        Print(std::string(caption) + ": " + std::string(text));
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override {
        Tell(text, caption);
        return false;
    }
    void StatusLine(std::string_view line) override { Print(std::string(line)); }
    void PumpMessages() override {}
    void Print(const std::string& line) const {
        const std::string out = (utf8_ ? cp1251::ToUtf8(line) : line) + "\n";
        std::fwrite(out.data(), 1, out.size(), stderr);
    }

private:
    bool utf8_;
};

std::string CmdExchange(Context& ctx) {
    Args args(ctx.words,
              {"host", "request", "dkey", "login-name", "password", "proxy-host", "proxy-port", "proxy-user",
               "proxy-password"},
              {});
    args.ExpectPositional(0, "orlamo-cli exchange --host H --request KIND [--dkey TEXT] [--login-name tvNNNN "
                             "--password P] [--proxy-host H --proxy-port P --proxy-user U --proxy-password W]");
    StderrUi ui(ctx.utf8);
    net::TConnectHTTP http(ui);
    http.Prog = "20";
    http.Host = args.Required("host");
    const AccountOptions account = ReadAccountOptions(args, ctx.utf8);
    http.Login = account.credential.value_or("");
    http.ProxyHost = args.Value("proxy-host").value_or("");
    http.ProxyPort = args.Value("proxy-port").value_or("");
    http.ProxyUser = args.Value("proxy-user").value_or("");
    http.ProxyPassword = account.proxyPassword.value_or("");
    http.ExchangeTimeoutMs = platform::ReadInstallationSettings(platform::ExeDir()).exchangeTimeoutSeconds * 1000;

    net::Exchanged reply;
    try {
        reply = net::Exchange(http, ui, args.Required("request"), args.Value("dkey").value_or(""));
    } catch (const std::invalid_argument&) {
        throw UsageError("--proxy-port must be a port number, not '" + http.ProxyPort + "'");
    }
    ui.Print("result: " + std::to_string(reply.result));
    ctx.rawOutput = true; // the payload goes out byte for byte
    ctx.exitCode = reply.result > 0 ? 0 : 1;
    return std::move(reply.payload);
}

// The export's user without a dialog: the first programme's dialog is confirmed in the --out folder, the overwrite
// question is answered by --force, and a refused overwrite skips the programme with a message on stderr.
class BatchExportHost : public list::ExportHost {
public:
    BatchExportHost(bool force, bool utf8) : force_(force), utf8_(utf8) {}
    std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path& folder,
                                                        const std::filesystem::path& proposedName,
                                                        list::SaveDialogReason reason) override {
        if (reason == list::SaveDialogReason::FirstMarked) return folder / proposedName;
        Print(stderr, "skipped, the file exists (--force overwrites): " + Shown(folder / proposedName));
        skipped_ = true;
        return std::nullopt;
    }
    bool AskYesNo(std::string_view, std::string_view) override { return force_; }
    void Exported(std::int64_t, const std::filesystem::path& file) override { Print(stdout, Shown(file)); }
    bool Skipped() const { return skipped_; }

private:
    // A path as the output shows it: Windows-1251 text, or the file system's UTF-8 with --utf8.
    std::string Shown(const std::filesystem::path& p) const {
        return utf8_ ? p.string() : platform::FileNameText(p.string());
    }
    static void Print(std::FILE* stream, const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }
    bool force_;
    bool utf8_;
    bool skipped_ = false;
};

// "dd.mm.yyyy" as a date, or a UsageError naming `option`.
store::Date ParseListDate(const std::string& text, const std::string& option = "--date") {
    if (const auto date = platform::ParseDate(text)) return *date;
    throw UsageError(option + " must be a date as dd.mm.yyyy, not '" + text + "'");
}

// The store a command works on: --db PATH, else the installation's store; a missing file is bad input.
store::Database OpenCommandStore(const Args& args, const Context& ctx) {
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(platform::ExeDir());
    const std::string location = args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation;
    if (!store::IsRemoteLocation(location) && !std::filesystem::exists(location))
        throw UsageError("there is no store at '" + location + "'");
    // Opened as the program opens it: a store left open by a process that ended is validated first.
    return store::OpenOrCreateStore(location, installation.databasePassword);
}

// "K1,K2,..." as whole numbers, or a UsageError naming `option`.
std::vector<std::int64_t> ParseKeys(const std::string& list, const std::string& option) {
    std::vector<std::int64_t> keys;
    std::stringstream in(list);
    for (std::string key; std::getline(in, key, ',');)
        keys.push_back(ParseInteger(key, option));
    return keys;
}

std::string CmdExport(Context& ctx) {
    Args args(ctx.words, {"date", "keys", "format", "out", "db"}, {"adapt", "force"});
    args.ExpectPositional(0, "orlamo-cli export --date dd.mm.yyyy [--keys K1,K2,...] [--format txt|rtf|dos] "
                             "[--adapt] [--force] --out DIR [--db PATH]");
    const store::Date date = ParseListDate(args.Required("date"));
    static const std::map<std::string, int> formats = {{"txt", 0}, {"rtf", 1}, {"dos", 2}};
    const std::string formatName = args.Value("format").value_or("txt");
    const auto format = formats.find(formatName);
    if (format == formats.end()) throw UsageError("unknown document format '" + formatName + "'");
    const std::filesystem::path out = ctx.PathOf(args.Required("out"));
    if (!std::filesystem::is_directory(out)) throw UsageError("--out '" + out.string() + "' is not a folder");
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
    options.fileFormat = format->second;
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
    Args args(ctx.words, {"date", "day", "keys", "db"}, {"all", "adapt"});
    args.ExpectPositional(0, "orlamo-cli glue --date dd.mm.yyyy [--day dd.mm.yyyy] [--keys K1,K2,... | --all] "
                             "[--adapt] [--db PATH]");
    editor::GlueRequest request;
    request.dateText = platform::FormatDate(ParseListDate(args.Required("date")));
    if (auto day = args.Value("day")) request.day = platform::FormatDate(ParseListDate(*day, "--day"));
    if (args.Value("keys") && args.Flag("all")) throw UsageError("--keys and --all exclude each other");
    std::vector<std::int64_t> wanted;
    if (auto keys = args.Value("keys")) wanted = ParseKeys(*keys, "--keys");
    request.adapt = args.Flag("adapt");
    request.dayName = platform::DefaultDayNames();
    request.monthName = platform::DefaultMonthNames();

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    // The checked lines of the channel list: every line with --all, else the lines of the keys given.
    for (const editor::GlueChannel& channel : editor::ReadGlueChannels(tx, request.dateText)) {
        if (args.Flag("all") || std::find(wanted.begin(), wanted.end(), channel.dateKey) != wanted.end())
            request.keys.push_back(channel.dateKey);
    }
    const text::EditorTable table = editor::GlueDays(tx, request);
    tx.Commit();
    return text::WriteTableTsv(table);
}

std::string CmdSync(Context& ctx) {
    ctx.exitCode = RunSync(ctx.words, ctx.utf8);
    return {};
}

std::string CmdCheck(Context& ctx) {
    Args args(ctx.words, {"db"}, {});
    args.ExpectPositional(0, "orlamo-cli check [--db PATH]");
    const platform::InstallationSettings installation = platform::ReadInstallationSettings(platform::ExeDir());
    const std::string location = args.Value("db") ? ctx.PathOf(*args.Value("db")) : installation.databaseLocation;
    if (store::IsRemoteLocation(location)) throw UsageError("a store on a database server is checked there");
    if (!std::filesystem::exists(location)) throw UsageError("there is no store at '" + location + "'");
    store::ValidationReport report;
    try {
        report = store::ValidateStoreFile(location, store::kStoreUser, installation.databasePassword);
    } catch (const store::StoreError& e) {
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

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {{"normalize", CmdNormalize},
                                                            {"pattern", CmdPattern},
                                                            {"autoreplace", CmdAutoReplace},
                                                            {"abbreviate", CmdAbbreviate},
                                                            {"variant", CmdVariant},
                                                            {"dedupe", CmdDedupe},
                                                            {"xml", CmdXml},
                                                            {"case", CmdCase},
                                                            {"write", CmdWrite},
                                                            {"exchange", CmdExchange},
                                                            {"sync", CmdSync},
                                                            {"glue", CmdGlue},
                                                            {"export", CmdExport},
                                                            {"check", CmdCheck}};
    return commands;
}

} // namespace

int Run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string name = words[0];
    try {
        auto it = Commands().find(name);
        if (it == Commands().end()) throw UsageError("unknown command '" + name + "'");
        Context ctx;
        std::vector<std::size_t> positions; // of each word in argv
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--utf8") {
                ctx.utf8 = true;
            } else {
                ctx.words.push_back(words[i]);
                positions.push_back(i + 1);
            }
        }
        for (size_t k = 0; k < ctx.words.size(); ++k)
            ctx.words[k] = ctx.FromBoundary(ctx.words[k], "argument " + std::to_string(positions[k]));
        // normalize reads stdin itself, once its arguments are good; exchange reads none
        if (name != "normalize" && name != "exchange" && name != "export" && name != "sync" && name != "glue" &&
            name != "check")
            LoadInput(ctx);
        std::string out = it->second(ctx);
        if (ctx.written) return ctx.exitCode;
        if (ctx.utf8 && !ctx.rawOutput) out = cp1251::ToUtf8(out);
        WriteAll(STDOUT_FILENO, out); // a conditional expression here would copy the whole output
        return ctx.exitCode;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 2;
    } catch (const store::StoreError& e) {
        // The store's messages are the program's own (Windows-1251); the terminal reads UTF-8.
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), cp1251::ToUtf8(e.what()).c_str());
        return 1;
    } catch (const platform::OutputFileError& e) {
        // So are the messages of a file that was not written.
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), cp1251::ToUtf8(e.what()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}

} // namespace orlamo::cli
