// The program's entry procedure: single-instance refusal, the update swap, the first start, or a normal run of the
// windows.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orlamo::app {

class TForm1;

// The first start of an installation: when the settings key does not exist yet, closes the main window's store
// and runs only the account dialog, titled with the main window's caption, until it closes (saved or not); a
// termination request closes it too. Returns whether it ran: the program then ends without showing `form`.
bool RunFirstStart(TForm1& form);

// The one file the desktop opens the program with (its menu entry's "%f": an XMLTV file from the file manager),
// imported once the main window stands: the single argument after the program's name when it is no option; a
// "file:" URL is taken as its path. The program has no options of its own.
std::optional<QString> FileToOpen(const QStringList& arguments);

// Runs the whole start-up and the event loop (importing FileToOpen's file); always returns exit code 0.
int RunStartUp(int argc, char** argv);

} // namespace orlamo::app
