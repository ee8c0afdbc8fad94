// Windows-1251 <-> QString through the core's UTF-8 conversion, so the table lives in one place.
#include "ui/text_codec.h"

#include "platform/cp1251.h"

namespace orlamo::ui {

QString FromCp1251(std::string_view bytes) {
    const std::string utf8 = cp1251::ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp1251(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return cp1251::FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

} // namespace orlamo::ui
