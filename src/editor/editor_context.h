// EditorContext: what the editor window reads of the main window, handed to it before every show.
#pragma once

#include "editor/core/programme_load.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace orlamo {

class TReplaceForm;
namespace store {
class Transaction;
}

// What the editor reads of the main window; texts are Windows-1251.
struct EditorContext {
    store::Transaction* tx = nullptr;                                            // the store's single transaction
    std::function<editor::CurrentProgramme()> currentProgramme;                  // the list's current row
    std::function<std::string()> listDateText;                                   // the text of the list's date list
    std::function<bool()> shiftTime;                                             // ShiftTime checked
    std::array<std::string, 8> dayName;                                          // 1..7, Monday first
    std::array<std::string, 13> monthName;                                       // 1..12, genitive
    std::function<int()> fileFormat;                                             // 0 TXT, 1 RTF, 2 DOS
    std::string* keyboardLayout = nullptr;                                       // the main window's KeyboardLayout
    std::function<void()> refreshListRow;                                        // re-reads the list's current row
    std::function<void(const std::vector<std::int64_t>&)> refreshListProgrammes; // re-reads these programmes' rows
    std::function<void(std::string_view)> statusLine;                            // a line of the status log
    int startRow = 0;                                                            // the table row shown first
    QWidget* centreOn = nullptr;                                                 // the window is centred on this one
    TReplaceForm* replaceForm = nullptr;   // the find-and-replace dialog, kept between uses
    std::function<void()> editCategories;  // the auto-replace category editor, modal
    std::function<void()> editAbbrevRules; // the abbreviation rules editor, modal

    // The store's transaction; the window is never shown without it.
    store::Transaction& Tx() const {
        if (!tx) throw std::logic_error("the editor was shown without the store");
        return *tx;
    }
};

} // namespace orlamo
