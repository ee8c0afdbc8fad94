// EditorTextView: the text view's content at the widget boundary, its undo, word wrap, blank marks, case changes
// and copy.
#include "editor/editor_text_view.h"

#include <QTextBlock>
#include <QTextCursor>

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
    // Splitting an empty string would still give one empty line, so an empty document returns
    // early with none. Otherwise a final line break counts: "a\n" gives "a" and "".
    if (document()->isEmpty()) return lines;
    for (const QString& line : toPlainText().split(QLatin1Char('\n')))
        lines.push_back(ui::ToCp1251(line));
    return lines;
}

void EditorTextView::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << editor::WidgetText(line);
    // The break goes between lines only, so no extra empty line appears at the end. Setting the
    // plain text also clears the control's own undo history.
    setPlainText(text.join(QLatin1Char('\n')));
}

void EditorTextView::ReplaceChangedLines(const std::vector<std::string>& lines) {
    QTextBlock block = document()->firstBlock();
    for (const std::string& line : lines) {
        // Lines beyond the last block are dropped; the text never grows here.
        if (!block.isValid()) break;
        const QString wanted = editor::WidgetText(line);
        if (block.text() != wanted) {
            QTextCursor c(block);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Inserting over the selection replaces just this block's text. A line must hold no
            // line break, or the block would split and later lines would meet the wrong blocks.
            c.insertText(wanted);
        }
        block = block.next();
    }
}

void EditorTextView::SelectLine(int line) {
    // Blocks are counted, not wrapped screen rows, so the number matches an index into Lines()
    // even with word wrap on.
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

void EditorTextView::Undo() {
    // An empty string stands for "no copy".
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
    // The marks become part of the content, so Text() and Lines() return them while they are
    // shown.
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
    // textCursor() gives a copy, so the cleared selection shows only once it is set back.
    setTextCursor(cursor);
}

} // namespace orlamo
