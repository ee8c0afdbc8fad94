// Command dispatch of orlamo-cli: arguments in, exit code out; stdin/stdout carry Windows-1251 bytes.
#pragma once

namespace orlamo::cli {

// Runs one command line; returns the process exit code (0 done, 1 failed run, 2 bad input).
int Run(int argc, char** argv);

} // namespace orlamo::cli
