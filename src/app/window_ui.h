// What the exchange needs of the user interface, done by the main window: message boxes through ui::Messages,
// status lines into the status log, and pending window events run on request.
#pragma once

#include "net/ui.h"

#include <functional>
#include <string_view>

class QWidget;

namespace orlamo::app {

class WindowUi : public net::Ui {
public:
    using StatusSink = std::function<void(std::string_view)>;
    // `owner` parents the message boxes; `statusLine` receives each status line (Windows-1251).
    WindowUi(QWidget* owner, StatusSink statusLine);

    void Tell(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void StatusLine(std::string_view line) override;
    void PumpMessages() override;

private:
    QWidget* owner_;
    StatusSink statusLine_;
};

} // namespace orlamo::app
