// A window's side of net::Ui.
#include "ui/window_ui.h"

#include "ui/messages.h"

#include <QCoreApplication>
#include <string>

namespace orlamo::ui {

// Carries out the core's requests to the user in a window: boxes over the owner, status lines
// through the sink, events run on request.
WindowUi::WindowUi(QWidget* owner, StatusSink statusLine) : owner_(owner), statusLine_(std::move(statusLine)) {}

void WindowUi::Tell(std::string_view text, std::string_view caption) {
    Messages::Show(std::string(text), std::string(caption), Buttons::Ok, Icon::None, owner_);
}

bool WindowUi::AskYesNo(std::string_view text, std::string_view caption) {
    return Messages::Show(std::string(text), std::string(caption), Buttons::YesNo, Icon::Question, owner_) ==
           Answer::Yes;
}

void WindowUi::StatusLine(std::string_view line) {
    // An empty std::function throws when called, so without a sink the line is dropped here.
    if (statusLine_) statusLine_(line);
}

void WindowUi::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orlamo::ui
