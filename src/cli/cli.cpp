// orlamo-cli command dispatch: each command reads its input, calls one core function and returns the output,
// which is written only when the whole command succeeded (bad input leaves stdout empty).
#include "cli/cli.h"

#include "cli/args.h"
#include "cli/context.h"
#include "cli/exchange_command.h"
#include "cli/io.h"
#include "cli/store_commands.h"
#include "cli/text_commands.h"
#include "platform/cp1251.h"
#include "platform/output_file.h"
#include "store/store_error.h"

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace orlamo::cli {

namespace {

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
