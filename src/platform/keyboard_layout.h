// Keyboard layouts: an in-process record of the active layout's name; no real switching happens.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::platform {

inline constexpr const char* kLayoutEnglish = "00000409";
inline constexpr const char* kLayoutRussian = "00000419";

// Name of the active layout: 8 upper-case hexadecimal digits, "00000409" until another one is activated.
std::string ActiveKeyboardLayout();
// Makes the named layout (8 hexadecimal digits, either case) the active one. Any other name is refused: false,
// and the active layout stays.
bool ActivateKeyboardLayout(std::string_view name);

} // namespace orlamo::platform
