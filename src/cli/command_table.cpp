// The command table of orlamo-cli and the help texts made from it. The overview is laid out as help2man reads it
// for the manual page: usage lines, a description, then "Commands:", "Options:" and "Environment:" with tagged
// entries (a tag, two spaces or a new line, then the text, its further lines all at one column).
#include "cli/command_table.h"

#include "cli/environment.h"
#include "cli/format_names.h"
#include "cli/text_commands.h"
#include "platform/program_version.h"

#include <array>

namespace orlamo::cli {

namespace {

// The column where the overview's summaries begin; a longer tag stands on a line of its own.
constexpr std::size_t kSummaryColumn = 43;

// The usage lines that name output formats.
constexpr std::string_view kExportBefore = "--date dd.mm.yyyy [--keys K1,K2,... | --all] [--format ";
// Begins with the bracket that closes the "[--format " at the end of kExportBefore, so the two
// pieces must be changed together.
constexpr std::string_view kExportAfter = "] [--adapt] [--force] --out DIR [STORE]";
// The whole argument text of "write" is the format list itself, taken from FormatNames so that the
// names are not typed a second time in the help.
constexpr std::string_view kWriteArguments = FormatNames<WrittenByWrite>::value;
// The three pieces are joined at compile time, which lets the constexpr table below hold the
// result as a view. Joined takes them as template arguments, so they are named constants at
// namespace scope rather than literals written in place.
constexpr std::string_view kExportArguments =
    Joined<kExportBefore, FormatNames<ExportedByExport>::value, kExportAfter>::value;

// Each row gives the name, the function, whether Run loads standard input before calling it, the
// arguments and the summary. With nullptr for the function, Run asks its `full` argument for one,
// or hands the command line to orlamo-cli-full when there is no `full`. The array size must follow
// the number of rows: a count left too high adds an empty row at the end, which Overview would
// list too. A "\n" in a summary is a line break of the help text, so a summary does not end with
// one; "\\n" prints as a backslash and a letter.
constexpr std::array<CommandInfo, 20> kCommands = {{
    {"normalize", CmdNormalize, false, "[--shift H] [--clean]", "broadcast times rewritten and shifted by H hours"},
    {"pattern", CmdPattern, false, "FIND REPLACEMENT", "one caret-pattern pair on the whole input"},
    {"autoreplace", CmdAutoReplace, true, "--pairs FILE [--column N]",
     "auto-replace run on text, or on a table's column N"},
    {"abbreviate", CmdAbbreviate, true, "--rules FILE [--pairs FILE]",
     "abbreviated variant of a table (pairs: category SOKR)"},
    {"variant", CmdVariant, true, "", "the abbreviated variant's text lines of a table"},
    {"dedupe", CmdDedupe, true, "", "repeated broadcasts of a table gathered into one row"},
    {"xml", CmdXml, true, "", "the XML data packet of a table"},
    {"case", CmdCase, true, "upper|lower|sentence|words", "case change of the whole input"},
    {"day", nullptr, true, "[--full] [--rules FILE [--pairs FILE] | STORE]",
     "a glued table (glue, dedupe) as the lines of the editor's text view of\n"
     "a day gluing, ready for write: day and channel headings, then each\n"
     "item as the abbreviated variant's \"time type short-title\", built\n"
     "with the store's rules and its category SOKR (or those of --rules and\n"
     "--pairs); with --full as \"time full-title\""},
    {"rules", nullptr, false, "export|import abbreviations|replacements [FILE] [--category NAME] [STORE]",
     "export: the store's abbreviation rules or auto-replace pairs as TSV on\n"
     "stdout; import: replaced, all or nothing, by those of FILE (- is stdin). Fields are\n"
     "TAB-separated, one record a line, \\t \\n \\r \\\\ escaped, an empty field\n"
     "null. abbreviations: PRIOR FIND_TYPE SP_TYPE ZONE_FIND DEYSTVIE (the\n"
     "form --rules reads); replacements: NAME TEXT REPL, each category's pairs\n"
     "in the order they apply; with --category NAME only that category, as\n"
     "TEXT REPL (the form --pairs reads)"},
    {"write", nullptr, true, kWriteArguments, "the document of the input lines (pdf: a print proof, A4)"},
    {"exchange", nullptr, false, "--host H --request KIND [--dkey TEXT] [ACCOUNT] [PROXY]",
     "one request to the server: the payload on stdout, \"result: N\" and the\n"
     "server's message on stderr (exit 1 for -1, -2 and -3, a reply cut at\n"
     "20,480,000 bytes or whose framing is broken, named on stderr); ACCOUNT is\n"
     "--login-name tvNNNN --password P, PROXY is --proxy-host H --proxy-port P\n"
     "--proxy-user U --proxy-password W; a password given as - is a line of\n"
     "stdin (the login's first), one not given comes from ORLAMO_PASSWORD or\n"
     "ORLAMO_PROXY_PASSWORD, out of sight of other users' ps; Orlamo.ini's\n"
     "ExchangeTimeout (seconds, 300) ends a slow one"},
    {"export", nullptr, false, kExportArguments,
     "the programmes of a date (or those keys) written to files in DIR as the\n"
     "main window's export does, each whole under its name or not at all; each\n"
     "file's path on stdout before its programme counts as exported; an\n"
     "existing file is kept and reported (exit 1) unless --force; of two\n"
     "programmes of one file name the newer gets it, the older NAME (2).EXT"},
    {"glue", nullptr, false,
     "--date dd.mm.yyyy [--day dd.mm.yyyy] [--keys K1,K2,... | --all | --page NAME] [--adapt] [STORE]",
     "the day gluing of the date's table programmes (those keys, all, or a\n"
     "page's channels in the page's order) as a table on stdout; glued\n"
     "programmes are marked as seen once all of it is out"},
    {"pages", nullptr, false, "[set NAME CHANNEL... | delete NAME] [STORE]",
     "the pages of channels kept in the store, one a line (name, then its\n"
     "channels, tab-separated); set saves a page, replacing one of that name;\n"
     "delete removes one (exit 1 when there is none)"},
    {"changes", nullptr, false, "--date dd.mm.yyyy [--page NAME] [--since-export] [--tsv] [STORE]",
     "what changed in the date's channel-days (those of the page) since they\n"
     "were last exported or glued (--since-export: exported): added, removed,\n"
     "moved and retitled items, as the window reports them, or as TSV rows of\n"
     "channel, day, change, old time, old title, new time, new title"},
    {"find", nullptr, false, "TEXT [--from dd.mm.yyyy] [--to dd.mm.yyyy] [--page NAME] [STORE]",
     "the broadcast items whose full title holds TEXT (in any letter case, the\n"
     "Russian yo read as ye) on the days from --from to --to (a week from --from\n"
     "when --to is not given; every day when neither is), of the page's\n"
     "channels only with --page: day, channel, time and title a line,\n"
     "tab-separated"},
    {"xmltv", nullptr, false,
     "export --date dd.mm.yyyy --keys K1,K2,... | --all [--adapt] [STORE] | import FILE|- [STORE]",
     "export: the date's table programmes (those keys, or all) as one XMLTV\n"
     "document (UTF-8) on stdout, times in Moscow time or, with --adapt, in each\n"
     "programme's zone; they count as exported once all of it is out. import:\n"
     "each channel and broadcast day of an XMLTV file (- for stdin; any encoding\n"
     "libxml2 reads; no network, no external entity or DTD) stored as a table\n"
     "programme of its own, the store created when there is none. Channels by\n"
     "id (named by the Russian display-name, else the first, else the id; ids of\n"
     "one name as \"name (id)\"); a day counted in the feed's own time from 05:00\n"
     "on, its shift (SHIFTTIME) the feed's offset less Moscow time's. Kept of a\n"
     "programme: the Russian title (else the first) with sub-title, on-screen\n"
     "episode and rating added as listings print them, the next title as the\n"
     "short title, the Russian description, the categories joined within 50\n"
     "bytes; left out: credits, icons, dates, star ratings and the rest. A day\n"
     "imported before gets the file's items inside the span of time the file\n"
     "covers for it and keeps the others, so a day sent in parts adds up and a\n"
     "file imported twice adds nothing; repeats (channel, start and title) are\n"
     "stored once; letters Windows-1251 lacks become their nearest form\n"
     "(counted in the summary); a faulty file (a start after its stop, too) is\n"
     "refused whole, naming its line (exit 2)"},
    {"sync", nullptr, false, "[STORE] [--host H] [ACCOUNT] [PROXY]",
     "one synchronisation of the store with the server: status lines on stdout,\n"
     "messages on stderr, exit 0 when it ran to its end with every reply whole\n"
     "(a programme whose reply came broken stays announced: exit 1); the\n"
     "user's settings and Orlamo.ini give what no option does; an announced new\n"
     "version is reported, never downloaded (exit 1); ACCOUNT, PROXY and the\n"
     "passwords as for exchange; STORE is --db PATH, or --db HOST[/PORT]:PATH\n"
     "for a store shared on a Firebird server, with --db-user U and\n"
     "--db-password P (- is a line of stdin) or ORLAMO_DB_USER and\n"
     "ORLAMO_DB_PASSWORD, else Orlamo.ini's DatabaseUser and DatabasePassword"},
    {"check", nullptr, false, "[--db PATH]",
     "the store validated page by page by the engine (no program may hold it\n"
     "open): the engine's report on stdout, exit 0 when it found nothing wrong,\n"
     "1 when the store is damaged"},
}};

// One tagged entry: the tag after two spaces, the text's lines from kSummaryColumn on.
void AppendEntry(std::string& out, std::string_view tag, std::string_view text) {
    std::string line = "  ";
    line += tag;
    // The 2 keeps at least two spaces between tag and text, the gap by which help2man tells them
    // apart. A tag of 39 characters still fits: 2 + 39 + 2 is 43. One of 40 gets its own line. For
    // example, "autoreplace --pairs FILE [--column N]" has 37 characters and is followed by four
    // spaces.
    if (line.size() + 2 > kSummaryColumn) {
        out += line + "\n";
        // With the tag already written, the emptied line is padded to blanks only, so the text
        // starts at the same column on the next line.
        line.clear();
    }
    // This can only lengthen the line: it holds at most 41 characters here, or none after a long
    // tag.
    line.resize(kSummaryColumn, ' ');
    // Splits the text at its line breaks. The exit test stands after the output because the last
    // piece has no break behind it; an empty text therefore still ends the tag's line, and a text
    // ending in a break would add a line of blanks.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        out += line;
        out += text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
        // From the second piece on, the tag is replaced by blanks, which keeps all the lines of
        // one entry at a single column for help2man.
        line.assign(kSummaryColumn, ' ');
    }
}

// "NAME ARGUMENTS".
std::string Synopsis(const CommandInfo& command) {
    std::string synopsis(command.name);
    // "variant", "dedupe" and "xml" have no arguments; the test spares their usage lines a
    // trailing space.
    if (!command.arguments.empty()) {
        synopsis += ' ';
        synopsis += command.arguments;
    }
    return synopsis;
}

} // namespace

// The span hides the array's fixed size from callers. It refers to a constant of static storage,
// so it and the rows it shows stay valid for the whole run.
std::span<const CommandInfo> CommandTable() {
    return kCommands;
}

// The name must match exactly, letter case included. The pointer leads into the static table, so
// nobody frees it; null means an unknown command, which Run reports as a usage error.
const CommandInfo* FindCommand(std::string_view name) {
    // The loop variable has to be a reference: with a copy, the returned address would point to a
    // local object that is gone after the return.
    for (const CommandInfo& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

// Carries no "Usage:" of its own, because CommandHelp puts one in front and Run also stores the
// bare line as the context's usage.
std::string UsageLine(const CommandInfo& command) {
    return "orlamo-cli " + Synopsis(command);
}

// Run prints this on stdout when help is asked for, and on stderr with exit code 2 when the
// command line is empty. ORLAMO_CLI_SUMMARY stands between adjacent string literals, so it must
// remain a macro that expands to a literal; a constant would not compile there.
std::string Overview() {
    std::string out = "Usage: orlamo-cli COMMAND [OPTIONS] [--] [ARGUMENTS]\n"
                      "  or:  orlamo-cli COMMAND --help\n"
                      "  or:  orlamo-cli --help | --version\n"
                      "The " ORLAMO_CLI_SUMMARY ": its text engines on standard input and output, one exchange\n"
                      "with the service, and the programme store, for scripts and night work.\n"
                      "\n"
                      "Text commands read Windows-1251 text on stdin and write it on stdout; tables are TSV: seven "
                      "fields a row,\n"
                      "LF-ended. Exit status: 0 done, 1 a failed run, 2 bad input (stdout is left empty then).\n"
                      "\n"
                      "Commands:\n";
    // Commands appear in the order of the table's rows, so a new row reaches the help without a
    // change here.
    for (const CommandInfo& command : kCommands)
        AppendEntry(out, Synopsis(command), command.summary);
    out += "\nOptions:\n";
    // The option entries are written by hand, unlike the commands. Run itself takes --utf8 out of
    // the words, wherever it stands before "--", so no row of the table mentions it.
    AppendEntry(out, "--utf8",
                "UTF-8 instead of Windows-1251 on stdin and stdout, in the\n"
                "arguments and in the rules and pairs files; text that is not\n"
                "well-formed UTF-8 is refused with exit 2. Messages (stderr,\n"
                "status lines) follow the locale: UTF-8, or Windows-1251 under\n"
                "a locale of that code page (LC_ALL=ru_RU.CP1251)");
    // The options named here as allowed before the command repeat what
    // CommonOptionsBehindTheCommand in cli.cpp accepts; a change to that set needs the same change
    // in this text.
    AppendEntry(out, "--NAME=VALUE",
                "the same as --NAME VALUE; --utf8, --db PATH, --db-user U,\n"
                "--db-password P and any --NAME=VALUE may also stand before\n"
                "the command; a FILE given as - is standard input");
    AppendEntry(out, "-h, --help", "this text; after a command, that command's usage");
    AppendEntry(out, "--version", "the program's name and version");
    // Run stops looking for --utf8 and the help words at "--" but passes the word on to the
    // command, where Args drops it and takes all that follows as positional.
    AppendEntry(out, "--",
                "ends the options: every word after it is an argument, even one\n"
                "that begins with - or is --utf8 (orlamo-cli pattern -- -x y)");
    out += "\nEnvironment:\n";
    AppendEntry(out, kPasswordVariable,
                "the login's password for exchange and sync when no --password\n"
                "is given");
    AppendEntry(out, kProxyPasswordVariable, "the proxy's password when no --proxy-password is given");
    return out;
}

// The text ends its own line, since PrintText adds nothing to it. Name and then version on the
// first line is the form in which help2man looks for them.
std::string VersionText() {
    return std::string("orlamo-cli ") + platform::kProgVersion + "\n";
}

// Run prints this before it looks at the command's function, so orlamo-cli itself answers --help
// for the commands it would otherwise hand to orlamo-cli-full.
std::string CommandHelp(const CommandInfo& command) {
    std::string out = "Usage: " + UsageLine(command) + "\n";
    // Splits the summary as AppendEntry does, but with a plain indent of two spaces: the usage
    // line stands above it, so there is no tag column to keep.
    for (std::size_t start = 0;;) {
        const std::size_t end = command.summary.find('\n', start);
        out += "  ";
        out += command.summary.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // These options are added to every command's help here because Run handles them in one place
    // for all commands; the rows' argument texts therefore leave them out.
    out +=
        "\nEvery command also takes --utf8 (UTF-8 on stdin and stdout, in the arguments and in the files it reads),\n"
        "-h or --help, and -- (every word after it is an argument); orlamo-cli --help lists the commands.\n";
    return out;
}

} // namespace orlamo::cli
