// Fuzz target of the protected settings values (IsProtected, TryUnprotect). The users' keys live in a folder of
// the run's own (XDG_CONFIG_HOME is set for each input). The first byte chooses the mode:
// - stored: the rest is a value as read from the settings file. Without the prefix it comes back as it stands;
//   with it, it cannot decrypt (no input knows the reader's fresh key), whatever the bytes after the prefix.
// - protect: the rest is a plain value. Protect then TryUnprotect gives it back, two protections differ, and a
//   protected value with one character changed gives nothing, or (a padding bit the decoding passes over) the
//   same plain value: never another one.
#include "platform/data_protection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform = orlamo::platform;

namespace {

std::string g_dir;

// Two users: one only ever reads stored values, the other protects. The fuzzer sees what Protect gives (it learns
// from the comparisons) and may hand it back as a stored value: under the reader's key that cannot decrypt.
std::string User(const char* name) {
    return g_dir + "/" + name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/orlamo-protection-fuzz.XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_dir = tmpl;
    setenv("XDG_CONFIG_HOME", User("reader").c_str(), 1);
    (void)platform::Protect("makes the reader's key");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        setenv("XDG_CONFIG_HOME", User("reader").c_str(), 1);
        const std::optional<std::string> plain = platform::TryUnprotect(bytes);
        if (platform::IsProtected(bytes) != bytes.starts_with(platform::kProtectedPrefix)) std::abort();
        if (platform::IsProtected(bytes) ? plain.has_value() : plain != bytes) std::abort();
        if (platform::Unprotect(bytes) != plain.value_or(std::string())) std::abort();
        return 0;
    }
    setenv("XDG_CONFIG_HOME", User("writer").c_str(), 1);
    const std::string stored = platform::Protect(bytes);
    if (!platform::IsProtected(stored) || platform::TryUnprotect(stored) != bytes) std::abort();
    if (platform::Protect(bytes) == stored) std::abort(); // a fresh nonce every time
    std::string damaged = stored;
    const std::size_t body = platform::kProtectedPrefix.size();
    const std::size_t at = body + (size * 7919 + data[size - 1]) % (damaged.size() - body);
    damaged[at] = static_cast<char>(damaged[at] ^ (1 + data[size / 2] % 127));
    const std::optional<std::string> back = platform::TryUnprotect(damaged);
    if (back && *back != bytes) std::abort();
    return 0;
}
