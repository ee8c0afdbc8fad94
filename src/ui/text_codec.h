// The one place where Windows-1251 bytes become QString and back; all 256 byte values round-trip.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace orlamo::ui {

QString FromCp1251(std::string_view bytes);
std::string ToCp1251(const QString& text);

} // namespace orlamo::ui
