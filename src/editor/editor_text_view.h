// EditorTextView: the editor's text view RichMemo. Its content as Windows-1251 bytes or lines, its own undo copy,
// word wrap, the blank marks and the editing operations of the text view.
#pragma once

#include "text/case_change.h"

#include <QPlainTextEdit>
#include <string>
#include <vector>

namespace orlamo {

class EditorTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditorTextView(QWidget* parent);

    // The content as bytes (CR LF between lines) and its replacement.
    std::string Text() const;
    void SetText(const std::string& text);
    // The lines as the control holds them (none when it is empty).
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    // Puts each line of `lines` that differs from the control's line of the same number in its place (one line
    // per line, as Lines() gave them), leaving the others and the scroll position alone.
    void ReplaceChangedLines(const std::vector<std::string>& lines);
    // Selects line `line` (0-based) and scrolls it into view.
    void SelectLine(int line);

    // The text's undo copy, taken by the case changes and the auto-replace run. It belongs to one load: every load
    // forgets it.
    std::string UndoText;
    // Puts the undo copy back once; without one the control undoes its own last edit.
    void Undo();

    void SetWordWrap(bool wrap);
    // Shows or hides the marks of spaces, tabs and line ends.
    void SetBlankMarks(bool shown);
    void ChangeCaseOfSelection(text::CaseChange change);
    // Copies the selection and drops it.
    void CopySelection();
};

} // namespace orlamo
