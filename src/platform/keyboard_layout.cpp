// The recorded keyboard layout.
#include "platform/keyboard_layout.h"

#include "platform/cp1251.h"

#include <mutex>

namespace orlamo::platform {

namespace {

// Guards g_active, which any thread may read or replace through the two functions below.
std::mutex g_mutex;
std::string g_active = kLayoutEnglish;

bool IsHexDigit(unsigned char c) {
    return cp1251::IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string ActiveKeyboardLayout() {
    std::lock_guard lock(g_mutex);
    // The copy is made while the lock is still held.
    return g_active;
}

bool ActivateKeyboardLayout(std::string_view name) {
    if (name.size() != 8) return false;
    for (char c : name) {
        if (!IsHexDigit(static_cast<unsigned char>(c))) return false;
    }
    std::lock_guard lock(g_mutex);
    // Stored in upper case whatever the caller used, so "0000041f" reads back as "0000041F".
    g_active = cp1251::Upper(name);
    return true;
}

} // namespace orlamo::platform
