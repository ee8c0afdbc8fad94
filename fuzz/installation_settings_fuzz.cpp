// Fuzz target of the installation settings (Orlamo.ini beside the program, read through QSettings). The first
// byte chooses the mode:
// - file: the rest is the file as an administrator may have written it; reading it must not crash and gives a
//   value for every setting (an absent or empty one its default);
// - round trip: the rest gives the four values (UTF-8, as paths and hosts are); written and read again they come
//   back, an empty one as its default.
#include "platform/cp1251.h"
#include "platform/installation_settings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform = orlamo::platform;

namespace {

std::string g_dir; // ends with '/'

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/orlamo-ini-fuzz.XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_dir = std::string(tmpl) + "/";
    // The store's password is written protected: the protection key goes into this folder, not the user's own.
    setenv("XDG_CONFIG_HOME", (g_dir + "config").c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string file = g_dir + platform::kInstallationFileName;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if ((data[0] & 1) == 0) {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), size - 1);
        const platform::InstallationSettings s = platform::ReadInstallationSettings(g_dir);
        if (s.primaryHost.empty() || s.backupHost.empty() || s.databaseLocation.empty() || s.databasePassword.empty())
            std::abort();
        return 0;
    }
    // Values as UTF-8 text: Windows-1251 bytes of the input, converted.
    FuzzedDataProvider in(data + 1, size - 1);
    platform::InstallationSettings written;
    written.primaryHost = orlamo::cp1251::ToUtf8(in.ConsumeRandomLengthString(40));
    written.backupHost = orlamo::cp1251::ToUtf8(in.ConsumeRandomLengthString(40));
    written.databaseLocation = orlamo::cp1251::ToUtf8(in.ConsumeRandomLengthString(80));
    written.databasePassword = orlamo::cp1251::ToUtf8(in.ConsumeRemainingBytesAsString());
    platform::WriteInstallationSettings(g_dir, written);
    const platform::InstallationSettings defaults = platform::ReadInstallationSettings(g_dir + "absent/");
    const platform::InstallationSettings read = platform::ReadInstallationSettings(g_dir);
    auto expect = [](const std::string& value, const std::string& fallback) {
        return value.empty() ? fallback : value;
    };
    if (read.primaryHost != expect(written.primaryHost, defaults.primaryHost) ||
        read.backupHost != expect(written.backupHost, defaults.backupHost) ||
        read.databasePassword != expect(written.databasePassword, defaults.databasePassword))
        std::abort();
    // The default location names the folder read from.
    if (!written.databaseLocation.empty() && read.databaseLocation != written.databaseLocation) std::abort();
    return 0;
}
