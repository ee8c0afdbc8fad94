// The program's entry procedure: single-instance refusal, the update swap, the first start, or a normal run of the
// windows.
#pragma once

namespace orlamo::app {

class TForm1;

// The first start of an installation: when the settings key does not exist yet, closes the main window's store
// and runs only the account dialog, titled with the main window's caption, until it closes (saved or not); a
// termination request closes it too. Returns whether it ran: the program then ends without showing `form`.
bool RunFirstStart(TForm1& form);

// Runs the whole start-up and the event loop; always returns exit code 0.
int RunStartUp(int argc, char** argv);

} // namespace orlamo::app
