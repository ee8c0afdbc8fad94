// EditorTextView: the text view's content at the widget boundary, its undo, word wrap, blank marks, case changes
// and copy.
#include "editor/editor_text_view.h"

#include "editor/editor_widget_text.h"
#include "text/blank_marks.h"

#include <QStringList>
#include <QTextCursor>

namespace orlamo {

EditorTextView::EditorTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

std::string EditorTextView::Text() const {
    return editor::BytesOfWidgetText(toPlainText());
}

void EditorTextView::SetText(const std::string& text) {
    setPlainText(editor::WidgetText(text));
}

std::vector<std::string> EditorTextView::Lines() const {
    std::vector<std::string> lines;
    if (document()->isEmpty()) return lines;
    for (const QString& line : toPlainText().split(QLatin1Char('\n')))
        lines.push_back(ui::ToCp1251(line));
    return lines;
}

void EditorTextView::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << editor::WidgetText(line);
    setPlainText(text.join(QLatin1Char('\n')));
}

void EditorTextView::Undo() {
    if (UndoText.empty()) {
        undo();
        return;
    }
    SetText(UndoText);
    UndoText.clear();
}

void EditorTextView::SetWordWrap(bool wrap) {
    if (wrap) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void EditorTextView::SetBlankMarks(bool shown) {
    const std::string text = Text();
    SetText(shown ? text::ShowBlankMarks(text) : text::HideBlankMarks(text));
}

void EditorTextView::ChangeCaseOfSelection(text::CaseChange change) {
    editor::ChangeSelectionCase(*this, change);
}

void EditorTextView::CopySelection() {
    copy();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

} // namespace orlamo
