// The editor's texts at the widget boundary: Windows-1251 bytes with CR LF line ends on one side, the text
// controls' QString with "\n" line ends (and U+2029 between the paragraphs of a selection) on the other; and the
// case change of a control's selection, which both views share.
#pragma once

#include "text/case_change.h"
#include "ui/text_codec.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <string>

namespace orlamo::editor {

inline QString WidgetText(const std::string& bytes) {
    return ui::FromCp1251(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline std::string BytesOfWidgetText(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ui::ToCp1251(text);
}

// Changes the letter case of the control's selection; nothing without one.
inline void ChangeSelectionCase(QPlainTextEdit& edit, text::CaseChange change) {
    QTextCursor cursor = edit.textCursor();
    if (!cursor.hasSelection()) return;
    const std::string selected = BytesOfWidgetText(cursor.selectedText());
    cursor.insertText(WidgetText(text::ChangeCase(selected, change)));
    edit.setTextCursor(cursor);
}

} // namespace orlamo::editor
