// What the exchange, the synchronisation and the update download need of the user interface. The windows
// implement it with message boxes and the status log; tests and orlamo-cli implement it with records/stdio.
// Texts are Windows-1251 bytes.
#pragma once

#include <string_view>

namespace orlamo::net {

class Ui {
public:
    virtual ~Ui() = default;
    // A message with one OK button, on top of all windows.
    virtual void Tell(std::string_view text, std::string_view caption) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
    // One more line of the status log.
    virtual void StatusLine(std::string_view line) = 0;
    // Lets waiting window events run (repaint, clicks, timer ticks); nothing outside a window.
    virtual void PumpMessages() = 0;
};

} // namespace orlamo::net
