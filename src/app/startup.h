// The program's entry procedure: single-instance refusal, the update swap, or a normal run of the windows.
#pragma once

namespace orlamo::app {

// Runs the whole start-up and the event loop; always returns exit code 0.
int RunStartUp(int argc, char** argv);

} // namespace orlamo::app
