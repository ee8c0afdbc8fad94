// What the application object gets before the first window: Qt's own texts in Russian, the windows' font and the
// program's icon.
#pragma once

namespace orlamo::ui {

// Loads Qt's Russian translation (the standard buttons, the file dialog, the edit fields' context menus) whatever
// the machine's locale, and makes the windows' font (Arial, which the system maps to its metric twin) the
// application's for every control, and the program's icon (the ":/icons" resource, every size) the window icon of
// every window and message box, and the menu entry's name the desktop matches the windows to. Needs the application
// object; a second call does nothing. False when the translation could not be loaded (the texts stay English).
bool PrepareApplication();

} // namespace orlamo::ui
