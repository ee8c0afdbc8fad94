// Lines for the terminal: the program's Windows-1251 texts, written as UTF-8 when the command runs with --utf8,
// each flushed at once (a watcher sees every line as it comes); and the exchange's user at the terminal.
#pragma once

#include "net/ui.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace orlamo::cli {

class ConsolePrinter {
public:
    explicit ConsolePrinter(bool utf8) : utf8_(utf8) {}
    // A Windows-1251 line (converted with --utf8).
    void Line(std::FILE* stream, std::string_view text) const;
    // A line already in the terminal's form (a file system path), written as it is.
    static void RawLine(std::FILE* stream, std::string_view bytes);
    bool Utf8() const { return utf8_; }

private:
    bool utf8_;
};

// The exchange's user without a window: messages on stderr as "caption: text", status lines on stderr too,
// questions answered No.
class ConsoleUi : public net::Ui {
public:
    explicit ConsoleUi(bool utf8) : printer_(utf8) {}
    void Tell(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void StatusLine(std::string_view line) override { printer_.Line(stderr, line); }
    void PumpMessages() override {}
    const ConsolePrinter& Printer() const { return printer_; }

private:
    ConsolePrinter printer_;
};

} // namespace orlamo::cli
