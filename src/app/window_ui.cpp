// The main window's side of net::Ui.
#include "app/window_ui.h"

#include "ui/messages.h"

#include <QCoreApplication>
#include <string>

namespace orlamo::app {

// The owner is kept as a plain pointer and never deleted here, so it must stay valid while boxes
// can be shown.
WindowUi::WindowUi(QWidget* owner, StatusSink statusLine) : owner_(owner), statusLine_(std::move(statusLine)) {}

void WindowUi::Tell(std::string_view text, std::string_view caption) {
    ui::Messages::Show(std::string(text), std::string(caption), ui::Buttons::Ok, ui::Icon::None, owner_);
}

bool WindowUi::AskYesNo(std::string_view text, std::string_view caption) {
    // Any answer other than Yes counts as a no.
    return ui::Messages::Show(std::string(text), std::string(caption), ui::Buttons::YesNo, ui::Icon::Question,
                              owner_) == ui::Answer::Yes;
}

void WindowUi::StatusLine(std::string_view line) {
    // Calling an empty std::function would throw, so without a sink the line is dropped.
    if (statusLine_) statusLine_(line);
}

void WindowUi::PumpMessages() {
    // AllEvents includes user input, so event handlers can run inside this call while the caller
    // is still in the middle of its work.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orlamo::app
