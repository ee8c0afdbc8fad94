// What the core needs of the user (net::Ui) done by a window: message boxes through ui::Messages, parented by the
// window; status lines handed to a sink when the window keeps a status log; pending window events run on request.
#pragma once

#include "net/ui.h"

#include <functional>
#include <string_view>

class QWidget;

namespace orlamo::ui {

class WindowUi : public net::Ui {
public:
    using StatusSink = std::function<void(std::string_view)>;
    // `owner` parents the message boxes; `statusLine` receives each status line (Windows-1251), which are dropped
    // without one.
    explicit WindowUi(QWidget* owner, StatusSink statusLine = {});

    void Tell(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void StatusLine(std::string_view line) override;
    void PumpMessages() override;

private:
    QWidget* owner_;
    StatusSink statusLine_;
};

} // namespace orlamo::ui
