// orlamo-cli command dispatch: each command reads its input, calls one core function and returns the output,
// which is written only when the whole command succeeded (bad input leaves stdout empty). Messages are UTF-8 text
// inside and leave in the locale's character set.
#include "cli/cli.h"

#include "cli/args.h"
#include "cli/command_table.h"
#include "cli/context.h"
#include "cli/full_program.h"
#include "cli/io.h"
#include "cli/locale_text.h"
#include "platform/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace orlamo::cli {

namespace {

bool IsHelpWord(const std::string& word) {
    return word == "--help" || word == "-h";
}

// The options that stand before the command name as well as after it: the boundary's encoding and the store's.
bool IsCommonValuedOption(const std::string& word) {
    return word == "--db" || word == "--db-user" || word == "--db-password";
}

// Help or version text on stdout; a text that could not be written whole is a failed run, said on stderr.
int PrintText(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    std::fprintf(stderr, "orlamo-cli: cannot write standard output: %s\n", std::strerror(error));
    return 1;
}

// The common options given before the command name, moved behind it (before any "--"), where every command takes
// them: "--utf8", "--name=value", and "--db PATH" with the store's other options. What is left begins with the command
// name or with a word that is not such an option (--help, --version, an unknown one).
std::vector<std::string> CommonOptionsBehindTheCommand(std::vector<std::string> words) {
    std::vector<std::string> leading;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string& w = words[i];
        if (w == "--utf8" || (w.size() > 2 && w.compare(0, 2, "--") == 0 && w.find('=') != std::string::npos)) {
            leading.push_back(w);
            ++i;
        } else if (IsCommonValuedOption(w) && i + 1 < words.size()) {
            leading.push_back(w);
            leading.push_back(words[i + 1]);
            i += 2;
        } else {
            break;
        }
    }
    if (leading.empty() || i == words.size()) return words;
    std::vector<std::string> reordered{words[i]};
    reordered.insert(reordered.end(), leading.begin(), leading.end());
    reordered.insert(reordered.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    return reordered;
}

} // namespace

int Run(int argc, char** argv, FullCommands full) {
    std::vector<std::string> words = CommonOptionsBehindTheCommand({argv + 1, argv + argc});
    if (words.empty()) {
        std::fputs(Overview().c_str(), stderr);
        return 2;
    }
    if (IsHelpWord(words[0]) || words[0] == "help") return PrintText(Overview());
    if (words[0] == "--version") return PrintText(VersionText());
    const std::string name = words[0];
    try {
        const CommandInfo* command = FindCommand(name);
        if (!command) {
            if (name.compare(0, 2, "--") == 0) throw UsageError("unknown option " + name + " before the command");
            throw UsageError("unknown command '" + name + "'");
        }
        // The options end at "--"; after it --utf8 and --help are arguments like any other word.
        const auto optionsEnd = std::find(words.begin() + 1, words.end(), kEndOfOptions);
        // Asked for its usage, a command neither reads its input nor looks at its other arguments.
        if (std::any_of(words.begin() + 1, optionsEnd, IsHelpWord)) return PrintText(CommandHelp(*command));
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
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), MessageFromUtf8(e.what()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlamo-cli %s: %s\n", name.c_str(), MessageFromUtf8(e.what()).c_str());
        return 1;
    }
}

} // namespace orlamo::cli
