// RussianLayoutScope: the Russian keyboard layout for the life of the object, the former one afterwards (copying
// and printing switch to it for their run).
#pragma once

#include "platform/keyboard_layout.h"

#include <string>

namespace orlamo::editor {

class RussianLayoutScope {
public:
    RussianLayoutScope() : former_(platform::ActiveKeyboardLayout()) {
        platform::ActivateKeyboardLayout(platform::kLayoutRussian);
    }
    ~RussianLayoutScope() { platform::ActivateKeyboardLayout(former_); }
    RussianLayoutScope(const RussianLayoutScope&) = delete;
    RussianLayoutScope& operator=(const RussianLayoutScope&) = delete;

private:
    std::string former_;
};

} // namespace orlamo::editor
