// The editor's texts at the widget boundary: Windows-1251 bytes with CR LF line ends on one side, the text
// controls' QString with "\n" line ends (and U+2029 between the paragraphs of a selection) on the other.
#pragma once

#include "ui/text_codec.h"

#include <QString>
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

} // namespace orlamo::editor
