// Terminal lines.
#include "cli/console.h"

namespace orlamo::cli {

// Turns Windows-1251 messages into whole, flushed lines. Tell joins caption and text, Line
// converts them to the locale's character set, and RawLine alone touches the stream; AskYesNo
// shows its question the same way before refusing.
void ConsolePrinter::Line(std::FILE* stream, std::string_view text) const {
    RawLine(stream, MessageFromW1251(text));
}

void ConsolePrinter::RawLine(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void ConsoleUi::Tell(std::string_view text, std::string_view caption) {
    printer_.Line(stderr, std::string(caption) + ": " + std::string(text));
}

bool ConsoleUi::AskYesNo(std::string_view text, std::string_view caption) {
    Tell(text, caption);
    return false;
}

} // namespace orlamo::cli
