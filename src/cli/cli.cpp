// orlamo-cli command dispatch: each command reads its input, calls one core function and returns the output,
// which is written only when the whole command succeeded (bad input leaves stdout empty).
#include "cli/cli.h"

#include "cli/args.h"
#include "cli/command_table.h"
#include "cli/context.h"
#include "cli/full_program.h"
#include "cli/io.h"
#include "platform/cp1251.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace orlamo::cli {

namespace {

bool IsHelpWord(const std::string& word) {
    return word == "--help" || word == "-h";
}

} // namespace

int Run(int argc, char** argv, FullCommands full) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fputs(Overview().c_str(), stderr);
        return 2;
    }
    if (IsHelpWord(words[0]) || words[0] == "help") {
        std::fputs(Overview().c_str(), stdout);
        return 0;
    }
    if (words[0] == "--version") {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    const std::string name = words[0];
    try {
        const CommandInfo* command = FindCommand(name);
        if (!command) throw UsageError("unknown command '" + name + "'");
        // The options end at "--"; after it --utf8 and --help are arguments like any other word.
        const auto optionsEnd = std::find(words.begin() + 1, words.end(), kEndOfOptions);
        // Asked for its usage, a command neither reads its input nor looks at its other arguments.
        if (std::any_of(words.begin() + 1, optionsEnd, IsHelpWord)) {
            std::fputs(CommandHelp(*command).c_str(), stdout);
            return 0;
        }
        CommandFunction run = command->run;
        if (!run) {
            if (!full) return HandToFullProgram(argv, name);
            run = full(name);
        }
        Context ctx;
        ctx.usage = UsageLine(*command);
        std::vector<std::size_t> positions; // of each word in argv
        for (size_t i = 1; i < words.size(); ++i) {
            if (words.begin() + static_cast<std::ptrdiff_t>(i) < optionsEnd && words[i] == "--utf8") {
                ctx.utf8 = true;
            } else {
                ctx.words.push_back(words[i]);
                positions.push_back(i + 1);
            }
        }
        for (size_t k = 0; k < ctx.words.size(); ++k)
            ctx.words[k] = ctx.FromBoundary(ctx.words[k], "argument " + std::to_string(positions[k]));
        if (command->readsStdin) LoadInput(ctx);
        std::string out = run(ctx);
        if (ctx.written) return ctx.exitCode;
        if (ctx.utf8 && !ctx.rawOutput) out = cp1251::ToUtf8(out);
        WriteAll(STDOUT_FILENO, out); // a conditional expression here would copy the whole output
        return ctx.exitCode;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}

} // namespace orlamo::cli
