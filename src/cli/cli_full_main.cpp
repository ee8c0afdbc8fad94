// orlamo-cli-full: every command of orlamo-cli, the store, exchange and PDF ones among them. orlamo-cli hands it the
// command lines it does not run itself.
#include "cli/cli.h"
#include "cli/full_commands.h"

int main(int argc, char** argv) {
    return orlamo::cli::Run(argc, argv, orlamo::cli::FullCommand);
}
