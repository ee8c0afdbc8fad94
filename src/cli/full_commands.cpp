// The commands of orlamo-cli-full, and the words their failures are told in.
#include "cli/full_commands.h"

#include "cli/desk_commands.h"
#include "cli/exchange_command.h"
#include "cli/full_program.h"
#include "cli/print_commands.h"
#include "cli/store_commands.h"
#include "cli/write_command.h"
#include "platform/cp1251.h"
#include "platform/output_file.h"
#include "store/store_error.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace orlamo::cli {

namespace {

// Runs `command`; a failure of the store or of a file that was not written is told as a desk's window tells it
// (Windows-1251, the engine's text below the user's words), for the terminal, which reads UTF-8. The dispatch says
// it with the command's name and exit code 1.
template <CommandFunction command> std::string Told(Context& ctx) {
    try {
        return command(ctx);
    } catch (const store::StoreError& e) {
        throw std::runtime_error(cp1251::ToUtf8(store::ExplainForUser(e, store::StoreReader::BatchCommand)));
    } catch (const platform::OutputFileError& e) {
        throw std::runtime_error(cp1251::ToUtf8(e.what()));
    }
}

constexpr std::array<std::pair<std::string_view, CommandFunction>, 12> kFullCommands = {{
    {"day", Told<CmdDay>},
    {"rules", Told<CmdRules>},
    {"write", Told<CmdWrite>},
    {"exchange", Told<CmdExchange>},
    {"export", Told<CmdExport>},
    {"glue", Told<CmdGlue>},
    {"pages", Told<CmdPages>},
    {"changes", Told<CmdChanges>},
    {"find", Told<CmdFind>},
    {"xmltv", Told<CmdXmltv>},
    {"sync", Told<CmdSync>},
    {"check", Told<CmdCheck>},
}};

} // namespace

platform::ProgramFolders CliFolders() {
    return platform::FoldersOfProgramIn(CliDir());
}

CommandFunction FullCommand(std::string_view name) {
    for (const auto& [commandName, run] : kFullCommands)
        if (commandName == name) return run;
    return nullptr;
}

} // namespace orlamo::cli
