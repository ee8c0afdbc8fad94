// Whether the window toolkit will find a display, asked before it is started: without one the toolkit aborts the
// process with a message of its own, and the program says instead, in Russian, that it needs a desktop session.
#pragma once

#include <optional>
#include <string>

namespace orlamo::app {

// What the toolkit's platform plugin would lack, in plain words ("DISPLAY не задан", "нет X-сервера на :5"); nullopt
// when a display is there, or when the platform is one that needs none (offscreen, a frame buffer, VNC). The
// platform is the one "-platform NAME" among the arguments or QT_QPA_PLATFORM names (the first usable of a list
// "a;b"), else X11 or Wayland, whichever the session has.
std::optional<std::string> MissingDisplay(int argc, char** argv);

// The text the program ends with when MissingDisplay says why (UTF-8, for the terminal).
std::string NoDisplayMessage(const std::string& why);

} // namespace orlamo::app
