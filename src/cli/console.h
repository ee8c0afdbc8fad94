// Lines for the terminal: messages for people in the locale's character set (UTF-8, or Windows-1251 where the
// locale names that code page), each flushed at once (a watcher sees every line as it comes); and the exchange's
// user at the terminal. Data on stdin and stdout is another matter: Windows-1251 unless --utf8.
#pragma once

#include "cli/locale_text.h"
#include "net/ui.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace orlamo::cli {

class ConsolePrinter {
public:
    // A Windows-1251 line, in the locale's character set.
    void Line(std::FILE* stream, std::string_view text) const;
    // A line already in the terminal's form (a file system path), written as it is.
    static void RawLine(std::FILE* stream, std::string_view bytes);
};

// The exchange's user without a window: messages on stderr as "caption: text", status lines on stderr too,
// questions answered No.
class ConsoleUi : public net::Ui {
public:
    void Tell(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    void StatusLine(std::string_view line) override { printer_.Line(stderr, line); }
    void PumpMessages() override {}
    const ConsolePrinter& Printer() const { return printer_; }

private:
    ConsolePrinter printer_;
};

} // namespace orlamo::cli
