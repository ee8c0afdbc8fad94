// orlamo-cli: the batch tool over the core text, store and exchange functions.
#include "cli/cli.h"

int main(int argc, char** argv) {
    return orlamo::cli::Run(argc, argv);
}
